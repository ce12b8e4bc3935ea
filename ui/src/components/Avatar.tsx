export function avatarLetter(name: string): string {
  const t = name.trim();
  if (t === '') return '?';
  return [...t][0].toUpperCase();
}

export function Avatar({ name, color, size = 36 }: { name: string; color: string; size?: number }) {
  return (
    <span
      aria-hidden="true"
      className="inline-flex shrink-0 items-center justify-center rounded-full font-semibold text-white"
      style={{ width: size, height: size, background: color, fontSize: size * 0.42 }}
    >
      {avatarLetter(name)}
    </span>
  );
}
