import { useEffect, useRef, type ReactNode } from 'react';
import { Command } from 'cmdk';
import { Bot, Code, File, Folder, GitBranch, RefreshCw, Terminal } from 'lucide-react';
import type { FileNode } from '../../lib/types';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { paletteFilter } from './fuzzy';
import './palette.css';

export interface PaletteActions {
  toCodeMode(): void;
  toAiMode(): void;
  openTerminal(): void;
  openGitPanel(): void;
  reindex(): void;
  openRootEntry(node: FileNode): void;
}

export interface CommandPaletteProps {
  open: boolean;
  onClose(): void;
  rootEntries: FileNode[];
  actions: PaletteActions;
}

const TEXT = {
  'es-LA': {
    label: 'Paleta de comandos',
    placeholder: 'Buscar archivos o ejecutar comandos...',
    empty: 'No se encontraron resultados.',
    actions: 'Acciones',
    plugins: 'Plugins & Extensions',
    files: 'Archivos',
    codeMode: ' Cambiar a Modo Código',
    aiMode: ' Cambiar a Modo IA',
    terminal: ' Abrir Terminal',
    git: 'Git Plugin: Abrir Panel',
    reindex: 'Index Plugin: Reindexar',
  },
  'en-US': {
    label: 'Command palette',
    placeholder: 'Search files or run commands...',
    empty: 'No results found.',
    actions: 'Actions',
    plugins: 'Plugins & Extensions',
    files: 'Files',
    codeMode: ' Switch to Code Mode',
    aiMode: ' Switch to AI Mode',
    terminal: ' Open Terminal',
    git: 'Git Plugin: Open Panel',
    reindex: 'Index Plugin: Reindex',
  },
} as const;

interface EntryProps {
  value: string;
  label: string;
  icon: ReactNode;
  onChoose(): void;
}

// The label is what gets searched; the value only keeps the item unique.
function Entry({ value, label, icon, onChoose }: EntryProps) {
  return (
    <Command.Item value={value} keywords={[label.trim()]} onSelect={onChoose} className="kelt-palette-item">
      {icon}
      <span>{label}</span>
    </Command.Item>
  );
}

export function CommandPalette({ open, onClose, rootEntries, actions }: CommandPaletteProps) {
  const { language } = useI18n();
  const text = TEXT[language];
  const inputRef = useRef<HTMLInputElement>(null);
  const returnFocusTo = useRef<Element | null>(null);

  useEffect(() => {
    if (!open) return;
    returnFocusTo.current = document.activeElement;
    inputRef.current?.focus();
  }, [open]);

  if (!open) return null;

  // Dismissing puts the focus back where it was; choosing leaves it to the chosen action.
  const dismiss = () => {
    const previous = returnFocusTo.current;
    onClose();
    if (previous instanceof HTMLElement && previous.isConnected) previous.focus();
  };
  const choose = (run: () => void) => () => {
    onClose();
    run();
  };

  return (
    <div
      className="kelt-palette-backdrop"
      data-testid="palette-backdrop"
      onMouseDown={(e) => {
        if (e.target === e.currentTarget) dismiss();
      }}
    >
      <div
        className="kelt-palette"
        role="dialog"
        aria-modal="true"
        aria-label={text.label}
        onKeyDown={(e) => {
          // Only the search field takes focus here; Tab must not wander to the screen behind.
          if (e.key === 'Tab') e.preventDefault();
          if (e.key === 'Escape') {
            e.preventDefault();
            e.stopPropagation();
            dismiss();
          }
        }}
      >
        <Command label={text.label} filter={paletteFilter} loop>
          <Command.Input ref={inputRef} placeholder={text.placeholder} className="kelt-palette-input" />
          <Command.List className="kelt-palette-list">
            <Command.Empty className="kelt-palette-empty">{text.empty}</Command.Empty>
            <Command.Group heading={text.actions} className="kelt-palette-group">
              <Entry value="action:code-mode" label={text.codeMode} icon={<Code size={14} />} onChoose={choose(() => actions.toCodeMode())} />
              <Entry value="action:ai-mode" label={text.aiMode} icon={<Bot size={14} />} onChoose={choose(() => actions.toAiMode())} />
              <Entry value="action:terminal" label={text.terminal} icon={<Terminal size={14} />} onChoose={choose(() => actions.openTerminal())} />
            </Command.Group>
            <Command.Group heading={text.plugins} className="kelt-palette-group">
              <Entry value="plugin:git" label={text.git} icon={<GitBranch size={14} />} onChoose={choose(() => actions.openGitPanel())} />
              <Entry value="plugin:reindex" label={text.reindex} icon={<RefreshCw size={14} />} onChoose={choose(() => actions.reindex())} />
            </Command.Group>
            {rootEntries.length > 0 && (
              <Command.Group heading={text.files} className="kelt-palette-group">
                {rootEntries.map((node) => (
                  <Entry
                    key={node.path}
                    value={`file:${node.path}`}
                    label={node.name}
                    icon={node.is_dir ? <Folder size={14} /> : <File size={14} />}
                    onChoose={choose(() => actions.openRootEntry(node))}
                  />
                ))}
              </Command.Group>
            )}
          </Command.List>
        </Command>
      </div>
    </div>
  );
}
