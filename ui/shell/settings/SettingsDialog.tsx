// The global settings dialog: six tabs beside (or, in narrow windows, above) their content.
import { Cloud, Globe, Info, KeyRound, Server, Shield, User, X } from 'lucide-react';
import { useRef, useState, type KeyboardEvent, type ReactNode } from 'react';
import { RoutingKeysTab } from '../../models/cloud/RoutingKeysTab';
import { useEscapeKey } from '../../workspace/screen/useEscapeKey';
import { useI18n } from '../i18n/I18nProvider';
import { AboutTab } from './AboutTab';
import { AccountTab } from './AccountTab';
import { useFocusTrap } from './focus_trap';
import { LanguageTab } from './LanguageTab';
import { PrivacyTab } from './PrivacyTab';
import { useSettingsTexts } from './texts';
import { VaultTab } from './VaultTab';
import './settings.css';

export interface SettingsDialogProps {
  onClose(): void;
  onLogout(): void;
  /** The open project, whose command rules the privacy tab lists ('' when none). */
  projectPath?: string;
}

export type SettingsTab = 'lang' | 'account' | 'providers' | 'privacy' | 'about' | 'mcp';

export default function SettingsDialog({ onClose, onLogout, projectPath = '' }: SettingsDialogProps) {
  const { t } = useI18n();
  const text = useSettingsTexts();
  const [tab, setTab] = useState<SettingsTab>('lang');
  const boxRef = useRef<HTMLDivElement>(null);
  useFocusTrap(boxRef);
  useEscapeKey(onClose);

  const tabs: { id: SettingsTab; label: string; icon: ReactNode }[] = [
    { id: 'lang', label: t('settings.tabLanguage'), icon: <Globe size={16} /> },
    { id: 'account', label: t('settings.tabAccount'), icon: <User size={16} /> },
    { id: 'providers', label: t('settings.tabProviders', text.providersDefault), icon: <Cloud size={16} /> },
    { id: 'privacy', label: t('settings.tabPrivacy'), icon: <Shield size={16} /> },
    { id: 'about', label: t('settings.tabAbout'), icon: <Info size={16} /> },
    { id: 'mcp', label: text.tabMcp, icon: <Server size={16} /> },
  ];
  // Arrow keys move along the tab list, as in any tab strip.
  const onTabKey = (event: KeyboardEvent) => {
    const step = { ArrowDown: 1, ArrowRight: 1, ArrowUp: -1, ArrowLeft: -1 }[event.key];
    if (!step) return;
    event.preventDefault();
    const index = (tabs.findIndex((entry) => entry.id === tab) + step + tabs.length) % tabs.length;
    setTab(tabs[index].id);
    boxRef.current?.querySelector<HTMLElement>(`#ks-tab-${tabs[index].id}`)?.focus();
  };

  return (
    <div className="ks-overlay" data-testid="settings-overlay" onClick={onClose}>
      <div
        ref={boxRef}
        className="ks-dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="ks-title"
        tabIndex={-1}
        onClick={(event) => event.stopPropagation()}
      >
        <header className="ks-head">
          <h2 id="ks-title">
            <KeyRound size={18} className="ks-key" />
            {t('settings.title')}
          </h2>
          <button type="button" className="ks-icon-btn" title={t('settings.close')} aria-label={t('settings.close')} onClick={onClose}>
            <X size={18} />
          </button>
        </header>
        <div className="ks-body">
          <nav className="ks-tabs" role="tablist" aria-label={text.tabsLabel} aria-orientation="vertical" onKeyDown={onTabKey}>
            {tabs.map((entry) => (
              <button
                key={entry.id}
                id={`ks-tab-${entry.id}`}
                type="button"
                role="tab"
                aria-selected={tab === entry.id}
                aria-controls="ks-panel"
                tabIndex={tab === entry.id ? 0 : -1}
                className={`ks-tab-btn${tab === entry.id ? ' ks-tab-on' : ''}`}
                onClick={() => setTab(entry.id)}
              >
                {entry.icon}
                <span>{entry.label}</span>
              </button>
            ))}
          </nav>
          <div className="ks-content" id="ks-panel" role="tabpanel" aria-labelledby={`ks-tab-${tab}`}>
            {tab === 'lang' && <LanguageTab />}
            {tab === 'account' && <AccountTab onLogout={onLogout} />}
            {tab === 'providers' && <RoutingKeysTab />}
            {tab === 'privacy' && <PrivacyTab projectPath={projectPath} />}
            {tab === 'about' && <AboutTab />}
            {tab === 'mcp' && <VaultTab />}
          </div>
        </div>
      </div>
    </div>
  );
}
