// The administrator's dashboard: header, the side list of sections and the open section.
import { useState, type ReactNode } from 'react';
import { useI18n } from '../i18n/I18nProvider';
import { AdminHeader } from './AdminHeader';
import { adminApi } from './admin_api';
import { AnalyticsSection } from './AnalyticsSection';
import { ProvidersSection } from './ProvidersSection';
import { panelId, SectionTabs, tabId } from './SectionTabs';
import { TokensSection } from './TokensSection';
import { UsersSection } from './UsersSection';
import { useRemote } from './useRemote';
import '../../workspace/screen/themes.css';
import '../../workspace/screen/workspace.css';
import './admin.css';

const SECTIONS = ['providers', 'users', 'tokens', 'analytics'] as const;
type Section = (typeof SECTIONS)[number];

const TITLE_KEYS: Record<Section, string> = {
  providers: 'ceo.tabProviders',
  users: 'ceo.tabUsers',
  tokens: 'ceo.tabTokens',
  analytics: 'ceo.tabAnalytics',
};

export function AdminDashboard() {
  const { t } = useI18n();
  const [section, setSection] = useState<Section>('providers');
  const me = useRemote(adminApi.myEmail, null).remote;
  // The header only names the account when the service says who it is; nothing to report otherwise.
  const email = me.status === 'ready' ? me.data : '';

  const panels: Record<Section, ReactNode> = {
    providers: <ProvidersSection />,
    users: <UsersSection myEmail={email} />,
    tokens: <TokensSection />,
    analytics: <AnalyticsSection />,
  };

  return (
    <div className="ka-root" data-testid="admin">
      <AdminHeader email={email} />
      <div className="ka-body">
        <nav className="ka-side">
          <SectionTabs<Section>
            label={t('ceo.sectionsLabel')}
            tabs={SECTIONS.map((id) => ({ id, label: t(TITLE_KEYS[id]) }))}
            selected={section}
            onSelect={setSection}
          />
        </nav>
        <main className="ka-main" id={panelId(section)} role="tabpanel" aria-labelledby={tabId(section)}>
          <h2>{t(TITLE_KEYS[section])}</h2>
          {panels[section]}
        </main>
      </div>
    </div>
  );
}
