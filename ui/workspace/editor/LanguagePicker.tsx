// The status bar's popup for choosing the editor language by hand.
import { useEffect, useRef, useState, type KeyboardEvent } from 'react';
import type { EditorLanguage } from './editor_api';
import { PICKER_ENTRIES, languageForPickerEntry } from './languages';
import './editor.css';

export interface LanguagePickerProps {
  /** The status bar's current language label. */
  current: string;
  onPick(language: EditorLanguage, label: string): void;
  onClose(): void;
}

export function LanguagePicker({ current, onPick, onClose }: LanguagePickerProps) {
  const currentIndex = PICKER_ENTRIES.findIndex((e) => languageForPickerEntry(e.ext).label === current);
  const [active, setActive] = useState(Math.max(0, currentIndex));
  const listRef = useRef<HTMLUListElement>(null);

  useEffect(() => {
    listRef.current?.focus();
  }, []);

  const pick = (index: number): void => {
    const choice = languageForPickerEntry(PICKER_ENTRIES[index].ext);
    onPick(choice.language, choice.label);
    onClose();
  };

  const onKeyDown = (event: KeyboardEvent): void => {
    const count = PICKER_ENTRIES.length;
    if (event.key === 'ArrowDown') setActive((i) => (i + 1) % count);
    else if (event.key === 'ArrowUp') setActive((i) => (i - 1 + count) % count);
    else if (event.key === 'Enter') pick(active);
    else if (event.key === 'Escape') onClose();
    else return;
    event.preventDefault();
    event.stopPropagation();
  };

  return (
    <div className="kelt-langpick" role="dialog" aria-label="Seleccionar Lenguaje">
      <div className="kelt-langpick-title">Seleccionar Lenguaje</div>
      <ul
        ref={listRef}
        className="kelt-langpick-list"
        role="listbox"
        tabIndex={0}
        aria-activedescendant={`kelt-langpick-${active}`}
        onKeyDown={onKeyDown}
      >
        {PICKER_ENTRIES.map((entry, index) => {
          const selected = languageForPickerEntry(entry.ext).label === current;
          return (
            <li
              key={entry.ext}
              id={`kelt-langpick-${index}`}
              role="option"
              aria-selected={selected}
              className={`kelt-langpick-item${index === active ? ' kelt-langpick-active' : ''}`}
              onMouseEnter={() => setActive(index)}
              onClick={() => pick(index)}
            >
              <span className="kelt-langpick-check">{selected ? '✓' : ''}</span>
              {entry.label}
            </li>
          );
        })}
      </ul>
    </div>
  );
}
