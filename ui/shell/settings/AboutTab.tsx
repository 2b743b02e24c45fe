// About: version, and the bundled libraries with their licences.
import { BUNDLED_LICENCES } from './licences';
import { useSettingsTexts } from './texts';

export function AboutTab() {
  const text = useSettingsTexts();
  return (
    <div className="ks-tab" data-testid="about-tab">
      <h3>{text.aboutTitle}</h3>
      <p>{text.version}</p>
      <p className="ks-dim">{text.aboutDesc}</p>
      <section className="ks-section">
        <h4>{text.licencesTitle}</h4>
        <ul className="ks-licences" data-testid="licences">
          {BUNDLED_LICENCES.map(({ name, licence }) => (
            <li key={name}>
              <span>{name}</span>
              <span className="ks-dim">{licence}</span>
            </li>
          ))}
        </ul>
      </section>
    </div>
  );
}
