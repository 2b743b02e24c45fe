// The MCP vault: servers of the user's own, with their tokens kept in the secure credential store.
import { Lock, Trash2 } from 'lucide-react';
import { useState, type FormEvent } from 'react';
import { mcpServerStore, useMcpServers, type McpServerStore } from '../../assistant/mcp/server_store';
import { errorText } from '../../lib/bridge';
import { useSettingsTexts } from './texts';
import { checkVaultAddress, newServerId } from './vault_address';

export function VaultTab({ store = mcpServerStore }: { store?: McpServerStore }) {
  const text = useSettingsTexts();
  const servers = useMcpServers();
  const [name, setName] = useState('');
  const [address, setAddress] = useState('');
  const [token, setToken] = useState('');
  const [failure, setFailure] = useState('');
  const [saving, setSaving] = useState(false);
  const checked = checkVaultAddress(address);
  const addressRefused = !!address.trim() && !checked.ok;

  const save = async (event: FormEvent) => {
    event.preventDefault();
    if (saving || !name.trim() || !checked.ok) return;
    setSaving(true);
    setFailure('');
    try {
      const id = newServerId(Date.now(), new Set(store.getServers().map((s) => s.id)));
      await store.addServer({ id, name: name.trim(), url: checked.address, isActive: true, ...(token && { token }) });
      setName('');
      setAddress('');
      setToken('');
    } catch (err) {
      // The form keeps what was typed, so nothing is lost; the reason comes from the secure store.
      setFailure(errorText(err));
    } finally {
      setSaving(false);
    }
  };

  return (
    <div className="ks-tab" data-testid="vault-tab">
      <h3>{text.vaultTitle}</h3>
      <p className="ks-dim">{text.vaultDesc}</p>
      <form className="ks-box ks-vault-form" onSubmit={save}>
        <h4>{text.vaultAdd}</h4>
        <input className="ks-input" aria-label={text.vaultName} placeholder={text.vaultName} value={name} onChange={(e) => setName(e.target.value)} />
        <input
          className="ks-input"
          aria-label={text.vaultUrl}
          aria-describedby="ks-vault-url-help"
          aria-invalid={addressRefused}
          placeholder={text.vaultUrl}
          value={address}
          spellCheck={false}
          onChange={(e) => setAddress(e.target.value)}
        />
        <p id="ks-vault-url-help" className={addressRefused ? 'ks-help ks-error' : 'ks-help'}>
          {text.vaultUrlHelp}
        </p>
        <input
          className="ks-input"
          type="password"
          aria-label={text.vaultToken}
          placeholder={text.vaultToken}
          autoComplete="off"
          value={token}
          onChange={(e) => setToken(e.target.value)}
        />
        <button type="submit" className="ks-btn" disabled={saving || !name.trim() || !checked.ok}>
          <Lock size={14} />
          {text.vaultSave}
        </button>
        {failure && <p className="ks-error" role="alert">{`${text.vaultFailed} ${failure}`}</p>}
      </form>
      {servers.length === 0 ? (
        <p className="ks-dim" data-testid="vault-empty">{text.vaultEmpty}</p>
      ) : (
        <ul className="ks-list" data-testid="vault-list">
          {servers.map((server) => (
            <li key={server.id} className="ks-row ks-card" data-testid="vault-server">
              <div className="ks-server-info">
                <strong>
                  {server.name}{' '}
                  {server.hasToken && (
                    <span title={text.tokenSaved} aria-label={text.tokenSaved}>
                      <Lock size={12} />
                    </span>
                  )}
                </strong>
                <code>{server.url}</code>
              </div>
              <div className="ks-server-actions">
                <label className="ks-row">
                  <input
                    type="checkbox"
                    checked={server.isActive}
                    onChange={(e) => store.toggleServer(server.id, e.target.checked)}
                  />
                  <span>{server.isActive ? text.active : text.inactive}</span>
                </label>
                <button
                  type="button"
                  className="ks-icon-btn"
                  title={text.remove}
                  aria-label={`${text.remove}: ${server.name}`}
                  onClick={() => void store.removeServer(server.id).catch((err) => setFailure(errorText(err)))}
                >
                  <Trash2 size={14} />
                </button>
              </div>
            </li>
          ))}
        </ul>
      )}
    </div>
  );
}
