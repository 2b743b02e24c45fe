// The pages of the modes beyond chat, code and docs. Each is its own chunk, loaded on first visit,
// so the workspace's entry stays small.
import { lazy, Suspense, type ComponentType, type LazyExoticComponent } from 'react';
import type { Mode } from './modes';
import type { ModePageProps } from './mode_page_types';

type Page = LazyExoticComponent<ComponentType<ModePageProps>>;

export const MODE_PAGES: Partial<Record<Mode, Page>> = {
  dev: lazy(() => import('../../models/local/LocalModelManager')),
  premium: lazy(() => import('../../models/cloud/CloudProviderSetup')),
  team: lazy(() => import('../../agents/swarm/WarRoom')),
  autonomous: lazy(() => import('../../agents/employees/EmployeesPanel')),
  supremo: lazy(() => import('../../agents/codegen/SupremoPanel')),
  integrations: lazy(() => import('../../agents/codegen/IntegrationsPanel')),
};

export function ModePage({ mode, narrow }: { mode: Mode; narrow: boolean }) {
  const Page = MODE_PAGES[mode];
  if (!Page) return null;
  return (
    <Suspense fallback={<div className="kw-page" aria-busy="true" />}>
      <div className="kw-page kw-mode-page" data-testid={`mode-page-${mode}`}>
        <Page narrow={narrow} />
      </div>
    </Suspense>
  );
}
