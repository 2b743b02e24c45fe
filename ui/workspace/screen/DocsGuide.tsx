import { Fragment } from 'react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { GUIDES, codeSpans, type GuideBlock } from './docs_guide_text';
import './docs.css';

function Inline({ text }: { text: string }) {
  return (
    <>
      {codeSpans(text).map((part, i) =>
        part.code ? <code key={i}>{part.text}</code> : <Fragment key={i}>{part.text}</Fragment>,
      )}
    </>
  );
}

function Block({ block }: { block: GuideBlock }) {
  switch (block.kind) {
    case 'p':
      return (
        <p>
          <Inline text={block.text} />
        </p>
      );
    case 'list':
      return (
        <ul>
          {block.items.map((item) => (
            <li key={item}>
              <Inline text={item} />
            </li>
          ))}
        </ul>
      );
    case 'keys':
      return (
        <table className="kelt-docs-keys">
          <thead>
            <tr>
              <th scope="col">{block.head[0]}</th>
              <th scope="col">{block.head[1]}</th>
            </tr>
          </thead>
          <tbody>
            {block.rows.map(([keys, what]) => (
              <tr key={keys}>
                <td>
                  <kbd>{keys}</kbd>
                </td>
                <td>{what}</td>
              </tr>
            ))}
          </tbody>
        </table>
      );
  }
}

/** The "docs" mode: the built-in user guide, in the interface's language. */
export default function DocsGuide() {
  const { language } = useI18n();
  const guide = GUIDES[language];
  return (
    <article className="kelt-docs" data-testid="docs-guide" lang={language === 'es-LA' ? 'es' : 'en'}>
      <div className="kelt-docs-page">
        <h1>{guide.title}</h1>
        <p className="kelt-docs-intro">{guide.intro}</p>
        {guide.sections.map((section) => (
          <section key={section.id} aria-labelledby={`kelt-docs-${section.id}`}>
            <h2 id={`kelt-docs-${section.id}`}>{section.title}</h2>
            {section.blocks.map((block, i) => (
              <Block key={i} block={block} />
            ))}
          </section>
        ))}
      </div>
    </article>
  );
}
