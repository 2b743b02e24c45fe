import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { BrowserRouter } from 'react-router';
import { mcpServerStore } from './assistant/mcp/server_store';
import { installMockBridgeIfNeeded } from './lib/bridge';
import { AppRoutes } from './shell/AppRoutes';
import { ErrorBoundary } from './shell/ErrorBoundary';
import { I18nProvider } from './shell/i18n/I18nProvider';
import { START_LANGUAGE } from './shell/i18n/translations';
import './shell/shell.css';

// Start-up order: language, then (web mode only) the inert bridge, the installed MCP servers, then the root.
const language = START_LANGUAGE;
installMockBridgeIfNeeded();
mcpServerStore.loadServers();

createRoot(document.getElementById('root')!).render(
  <StrictMode>
    <ErrorBoundary>
      <I18nProvider initialLanguage={language}>
        <BrowserRouter>
          <AppRoutes />
        </BrowserRouter>
      </I18nProvider>
    </ErrorBoundary>
  </StrictMode>,
);
