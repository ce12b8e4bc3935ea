# The SMTP client and the two bodies that send and test.
target_sources(tolvard_server PRIVATE
  ${CMAKE_CURRENT_LIST_DIR}/smtp_error.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_open.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_reply.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_net_stream.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_send.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_settings.cpp
  ${CMAKE_CURRENT_LIST_DIR}/smtp_session.cpp
)
