import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import './index.css';
import { App } from './components/App';
import { mailStore } from './state/mailStore';

// The first render waits, briefly, for the cached inbox. A frame painted
// without it holds the page's thread for its whole first layout while the
// rows' replies wait, and the rows then need a second one.
const FIRST_RENDER_WAIT_MS = 250;
const wait = (ms: number) => new Promise<void>((r) => setTimeout(r, ms));

const root = createRoot(document.getElementById('root')!);
void Promise.race([mailStore.getState().preloadCache(), wait(FIRST_RENDER_WAIT_MS)]).then(() =>
  root.render(
    <StrictMode>
      <App />
    </StrictMode>,
  ),
);
