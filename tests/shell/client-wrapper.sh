#!/bin/sh
# Started by WebKitWebDriver in place of the client: runs it and keeps its
# exit status where the test can read it.
"$TOLVARD_MAIL_BIN" "$@"
status=$?
[ -n "${TOLVARD_STATUS_FILE:-}" ] && echo "$status" >"$TOLVARD_STATUS_FILE"
exit $status
