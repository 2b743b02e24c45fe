// An honest page for a mode that is not built yet.
import { Hourglass } from 'lucide-react';
import { useTexts } from './texts';

export function Placeholder({ name }: { name: string }) {
  const text = useTexts();
  return (
    <section className="kw-placeholder" aria-label={name}>
      <Hourglass size={28} className="kw-accent" aria-hidden />
      <h2>{name}</h2>
      <p className="kw-dim">{text.later}</p>
    </section>
  );
}
