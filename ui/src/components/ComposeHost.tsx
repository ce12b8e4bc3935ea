import { useStore } from '../lib/createStore';
import { useClosingTransition } from '../hooks/useClosingTransition';
import { mailStore } from '../state/mailStore';
import { useLastNonNull } from '../hooks/useLastNonNull';
import { ComposeWindow } from './ComposeWindow';

export function ComposeHost() {
  const compose = useStore(mailStore, (s) => s.compose);
  const last = useLastNonNull(compose);
  const { mounted, closing } = useClosingTransition(compose !== null);
  if (!mounted || !last) return null;
  return <ComposeWindow key={last.draftId} init={last} closing={closing} />;
}
