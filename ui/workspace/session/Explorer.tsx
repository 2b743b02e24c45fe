import { useMemo, type KeyboardEvent } from 'react';
import { FileCode, Folder, FolderOpen } from 'lucide-react';
import { useI18n } from '../../shell/i18n/I18nProvider';
import { HelpHint } from '../screen/HelpHint';
import { FOLDER_COLOR, fileIconColor } from './file_icons';
import type { ProjectSession } from './session_api';
import { TEXTS, baseName } from './texts';
import { filterTree, visibleRows } from './tree_filter';
import { useSessionState } from './useSessionState';
import './session.css';

const INDENT_PX = 15;

function onEnter(action: () => void) {
  return (e: KeyboardEvent<HTMLElement>) => {
    if (e.target === e.currentTarget && (e.key === 'Enter' || e.key === ' ')) {
      e.preventDefault();
      action();
    }
  };
}

export function Explorer({ session }: { session: ProjectSession }) {
  const s = useSessionState(session);
  const { t, language } = useI18n();
  const tx = TEXTS[language];
  const rows = useMemo(() => visibleRows(filterTree(s.tree, s.filter), s.expanded), [s.tree, s.filter, s.expanded]);
  const rootOpen = s.expanded.has(s.projectPath);
  const toggleRoot = () => session.toggleFolder(s.projectPath);

  return (
    <div className="kelt-explorer">
      <div className="kelt-explorer__header">
        <span className="kelt-explorer__title">{tx.explorer}</span>
        <HelpHint text={t('editor.fileTreeHelp')} />
        <button
          type="button"
          className="kelt-explorer__open"
          title={tx.openFolder}
          aria-label={tx.openFolder}
          onClick={() => void session.openFolder()}
        >
          📂
        </button>
      </div>
      <label className="kelt-explorer__search">
        <span aria-hidden="true">🔍</span>
        <input type="text" placeholder={tx.search} value={s.filter} onChange={(e) => session.setFilter(e.target.value)} />
      </label>
      {!s.projectPath ? (
        <div className="kelt-explorer__empty">
          <p>{tx.noProject}</p>
          {s.defaultProjectMissing && <p className="kelt-explorer__hint">{tx.defaultMissing}</p>}
        </div>
      ) : (
        <div role="tree" className="kelt-explorer__tree" aria-label={tx.explorer}>
          <div
            role="treeitem"
            tabIndex={0}
            aria-expanded={rootOpen}
            data-path={s.projectPath}
            className="kelt-tree-row kelt-tree-row--root"
            onClick={toggleRoot}
            onKeyDown={onEnter(toggleRoot)}
          >
            <span className="kelt-tree-row__arrow">{rootOpen ? '▼' : '▶'}</span>
            <span aria-hidden="true">{rootOpen ? '📂' : '📁'}</span>
            <span className="kelt-tree-row__name">{baseName(s.projectPath) || tx.projectFallback}</span>
            <button
              type="button"
              className="kelt-tree-row__remove"
              title={tx.removeFolder}
              aria-label={tx.removeFolder}
              onClick={(e) => {
                e.stopPropagation();
                void session.closeProject();
              }}
            >
              ✕
            </button>
          </div>
          {rootOpen &&
            rows.map(({ node, depth }) => {
              const open = node.is_dir && s.expanded.has(node.path);
              const activate = node.is_dir ? () => session.toggleFolder(node.path) : () => void session.openFile(node.path);
              const FolderIcon = open ? FolderOpen : Folder;
              return (
                <div
                  key={node.path}
                  role="treeitem"
                  tabIndex={0}
                  aria-expanded={node.is_dir ? open : undefined}
                  aria-selected={node.path === s.activeFile}
                  data-path={node.path}
                  className={`kelt-tree-row${node.path === s.activeFile ? ' kelt-tree-row--active' : ''}`}
                  style={{ paddingLeft: INDENT_PX * (depth + 1) }}
                  onClick={activate}
                  onKeyDown={onEnter(activate)}
                >
                  {node.is_dir ? (
                    <>
                      <span className="kelt-tree-row__arrow">{open ? '▼' : '▶'}</span>
                      <FolderIcon size={14} color={FOLDER_COLOR} aria-hidden="true" />
                    </>
                  ) : (
                    <FileCode size={14} color={fileIconColor(node.name)} aria-hidden="true" />
                  )}
                  <span className="kelt-tree-row__name">{node.name}</span>
                </div>
              );
            })}
        </div>
      )}
    </div>
  );
}
