// The routing keys: one key per cloud provider that Auto Mode may send requests to, kept in the
// secure credential store (never in the web view's storage).
import { commands } from '../../lib/bridge';

export const ROUTING_PROVIDERS = ['openrouter', 'groq', 'gemini', 'anthropic', 'openai'] as const;

export type RoutingProvider = (typeof ROUTING_PROVIDERS)[number];

export type RoutingKeys = Partial<Record<RoutingProvider, string>>;

/** Reads one secret of the secure store by account name; "" when there is none. */
export type KeyReader = (account: string) => Promise<string>;

export const routingKeyAccount = (provider: RoutingProvider) => `kelt_${provider}_key`;

export const readSecureCredential: KeyReader = async (account) => {
  const secret = await commands.getSecureCredential(account);
  return typeof secret === 'string' ? secret : '';
};

/** The routing keys that are present; a key that cannot be read counts as absent. */
export async function readRoutingKeys(readKey: KeyReader = readSecureCredential): Promise<RoutingKeys> {
  const keys: RoutingKeys = {};
  const secrets = await Promise.all(ROUTING_PROVIDERS.map((provider) => readKey(routingKeyAccount(provider)).catch(() => '')));
  ROUTING_PROVIDERS.forEach((provider, i) => {
    if (secrets[i]) keys[provider] = secrets[i];
  });
  return keys;
}

export function isRoutingProvider(provider: string): provider is RoutingProvider {
  return (ROUTING_PROVIDERS as readonly string[]).includes(provider);
}
