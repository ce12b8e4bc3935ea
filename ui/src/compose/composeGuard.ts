// The open compose window registers how it can be left: saving its unsaved
// edits first. Opening another window asks it, so nothing typed is lost.
type Guard = () => Promise<boolean>;
let guard: Guard | null = null;

export function setComposeGuard(g: Guard | null): void {
  guard = g;
}

export function leaveOpenCompose(): Promise<boolean> {
  return guard ? guard() : Promise.resolve(true);
}
