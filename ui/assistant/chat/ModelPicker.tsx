// The chat header's model choice: a selector over the available models (chat models labelled,
// embedding models shown but not selectable, "✨ Swarm (Auto)" for Ollama), else the name alone.
import { chatModels, isEmbeddingModel } from '../providers/model_filters';
import { chatTexts } from './chat_texts';
import { modelLabel } from './model_labels';

const SWARM_VALUE = '__swarm__';

export interface ModelPickerProps {
  provider: string;
  model: string;
  availableModels: string[];
  isSwarmMode: boolean;
  onToggleSwarm(on: boolean): void;
  onChangeModel(model: string): void;
}

export function ModelPicker({ provider, model, availableModels, isSwarmMode, onToggleSwarm, onChangeModel }: ModelPickerProps) {
  if (!availableModels.length) return <span className="kc-model">{model}</span>;
  const embeddings = availableModels.filter(isEmbeddingModel);
  return (
    <select
      className="kc-model-select"
      aria-label={chatTexts.modelChoice}
      value={isSwarmMode && provider === 'ollama' ? SWARM_VALUE : model}
      onChange={(event) => {
        const value = event.target.value;
        if (value === SWARM_VALUE) return onToggleSwarm(true);
        onToggleSwarm(false);
        onChangeModel(value);
      }}
    >
      {provider === 'ollama' && <option value={SWARM_VALUE}>{chatTexts.swarmOption}</option>}
      <optgroup label={chatTexts.chatModelsGroup}>
        {chatModels(availableModels).map((name) => (
          <option key={name} value={name}>
            {`${name} - ${modelLabel(name)}`}
          </option>
        ))}
      </optgroup>
      {embeddings.length > 0 && (
        <optgroup label={chatTexts.embeddingsGroup}>
          {embeddings.map((name) => (
            <option key={name} value={name} disabled>
              {`⛔ ${name}`}
            </option>
          ))}
        </optgroup>
      )}
    </select>
  );
}
