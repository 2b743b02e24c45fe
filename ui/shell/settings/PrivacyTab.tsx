// Privacy: the telemetry sharing flag, and the open project's command approval rules.
import { Trash2 } from 'lucide-react';
import { useEffect, useMemo, useState } from 'react';
import { createCommandRuleStore, type CommandRuleStore } from '../../assistant/chat/command_rule_store';
import { setTelemetrySharing, useTelemetrySharing } from '../../assistant/inline/telemetry';
import { useSettingsTexts } from './texts';

export function PrivacyTab({ projectPath, ruleStore }: { projectPath: string; ruleStore?: CommandRuleStore }) {
  const text = useSettingsTexts();
  const sharing = useTelemetrySharing();
  return (
    <div className="ks-tab" data-testid="privacy-tab">
      <h3>{text.privacyTitle}</h3>
      <p className="ks-dim">
        {text.privacyBefore}
        <strong>{text.privacyBold}</strong>
        {text.privacyAfter}
      </p>
      <label className="ks-row ks-card">
        <span>{text.shareMetrics}</span>
        <input type="checkbox" checked={sharing} onChange={(event) => setTelemetrySharing(event.target.checked)} />
      </label>
      <CommandRules projectPath={projectPath} ruleStore={ruleStore} />
    </div>
  );
}

function CommandRules({ projectPath, ruleStore }: { projectPath: string; ruleStore?: CommandRuleStore }) {
  const text = useSettingsTexts();
  const store = useMemo(() => ruleStore ?? createCommandRuleStore(), [ruleStore]);
  const [rules, setRules] = useState<string[] | null>(null);
  const [failure, setFailure] = useState('');

  useEffect(() => {
    let live = true;
    if (!projectPath) return;
    store.rulesFor(projectPath).then(
      (list) => live && setRules(list),
      (err) => live && setFailure(String(err)),
    );
    return () => {
      live = false;
    };
  }, [store, projectPath]);

  const remove = async (rule: string) => {
    try {
      await store.remove(projectPath, rule);
      setRules(await store.rulesFor(projectPath));
    } catch (err) {
      setFailure(String(err));
    }
  };

  return (
    <section className="ks-section" data-testid="command-rules">
      <h4>{text.rulesTitle}</h4>
      <p className="ks-dim">{text.rulesDesc}</p>
      {failure && <p className="ks-error">{`${text.rulesFailed} ${failure}`}</p>}
      {!projectPath ? (
        <p className="ks-dim">{text.rulesNoProject}</p>
      ) : rules?.length === 0 ? (
        <p className="ks-dim">{text.rulesEmpty}</p>
      ) : (
        <ul className="ks-list">
          {rules?.map((rule) => (
            <li key={rule} className="ks-row ks-card">
              <code>{rule}</code>
              <button type="button" className="ks-icon-btn" title={text.removeRule} aria-label={`${text.removeRule}: ${rule}`} onClick={() => void remove(rule)}>
                <Trash2 size={14} />
              </button>
            </li>
          ))}
        </ul>
      )}
    </section>
  );
}
