// The administrator's calls to the companion: provider settings, accounts, token use and request
// counts. Every call goes through lib/companion; a refused call throws the service's own text.
import { companionJson } from '../../lib/companion';

export const PROVIDERS = [
  'ollama',
  'lmstudio',
  'gpt4all',
  'openai',
  'anthropic',
  'gemini',
  'groq',
  'mistral',
  'deepseek',
  'xai',
  'openrouter',
  'custom',
] as const;

/** The providers the service forwards requests to with the administrator's own key. */
export const PROXIED_PROVIDERS = ['openrouter', 'groq', 'gemini', 'anthropic', 'openai'] as const;
export type ProxiedProvider = (typeof PROXIED_PROVIDERS)[number];

/** A saved key as the service shows it: whether there is one and its last characters behind a mask. */
export interface MaskedKey {
  keySet: boolean;
  keyTail: string;
}

export interface ProviderSettings {
  defaultProvider: { provider: string; baseUrl: string; model: string } & MaskedKey;
  providerKeys: Record<ProxiedProvider, MaskedKey>;
  webSearchUrl: string;
}

/** A key left out keeps the saved one; "" removes it. */
export interface SettingsChange {
  defaultProvider?: { provider?: string; baseUrl?: string; model?: string; apiKey?: string };
  providerKeys?: Partial<Record<ProxiedProvider, string>>;
  webSearchUrl?: string;
}

export const ROLES = ['CEO', 'USER'] as const;
export type Role = (typeof ROLES)[number];

export interface AdminUser {
  _id: string;
  email: string;
  role: string;
  verified: boolean;
  firstName: string;
  lastName: string;
  pseudonym: string;
  /** ISO 8601 UTC, e.g. "2026-12-16T16:37:44.123Z". */
  createdAt: string;
  lastLoginAt: string | null;
}

export const PERIODS = [7, 30, 90] as const;
export type Period = (typeof PERIODS)[number];

export interface TokenRow {
  userId: string;
  email: string;
  provider: string;
  requests: number;
  tokensIn: number;
  tokensOut: number;
  /** Requests whose provider gave no usage figures, so their tokens were counted from the text. */
  estimatedRequests: number;
}

export interface TokenStats {
  days: number;
  rows: TokenRow[];
  totals: Omit<TokenRow, 'userId' | 'email' | 'provider'>;
}

export interface RequestCountRow {
  day: string;
  endpoint: string;
  requests: number;
  clientErrors: number;
  serverErrors: number;
}

export interface Analytics {
  days: number;
  rows: RequestCountRow[];
  totals: Omit<RequestCountRow, 'day' | 'endpoint'>;
}

/** A successful answer without the members the dashboard reads. */
export class UnexpectedAnswer extends Error {
  constructor(path: string) {
    super(`unexpected answer from ${path}`);
    this.name = 'UnexpectedAnswer';
  }
}

const isObject = (value: unknown): value is Record<string, unknown> =>
  typeof value === 'object' && value !== null && !Array.isArray(value);

const hasRowsAndTotals = (body: unknown) => isObject(body) && Array.isArray(body.rows) && isObject(body.totals);

async function checked<T>(path: string, call: Promise<unknown>, fits: (body: unknown) => boolean): Promise<T> {
  const body = await call;
  if (!fits(body)) throw new UnexpectedAnswer(path);
  return body as T;
}

function read<T>(path: string, fits: (body: unknown) => boolean): Promise<T> {
  return checked<T>(path, companionJson(path), fits);
}

function put<T>(path: string, body: unknown, fits: (body: unknown) => boolean): Promise<T> {
  return checked<T>(path, companionJson(path, { method: 'PUT', body }), fits);
}

const isSettings = (body: unknown) => isObject(body) && isObject(body.defaultProvider) && isObject(body.providerKeys);
const isUser = (body: unknown) => isObject(body) && typeof body._id === 'string' && typeof body.email === 'string';

export const adminApi = {
  settings: () => read<ProviderSettings>('/api/ceo-settings', isSettings),
  saveSettings: (change: SettingsChange) => put<ProviderSettings>('/api/ceo-settings', change, isSettings),
  users: () => read<AdminUser[]>('/api/users', (body) => Array.isArray(body) && body.every(isUser)),
  setRole: (id: string, role: Role) => put<AdminUser>(`/api/users/${encodeURIComponent(id)}/role`, { role }, isUser),
  tokenStats: (days: Period) => read<TokenStats>(`/api/ceo/token-stats?days=${days}`, hasRowsAndTotals),
  analytics: (days: Period) => read<Analytics>(`/api/analytics?days=${days}`, hasRowsAndTotals),
  /** The signed-in account's e-mail, for the header. */
  myEmail: async () => {
    const body = await companionJson<unknown>('/api/auth/me');
    const user = isObject(body) ? body.user : undefined;
    return isObject(user) && typeof user.email === 'string' ? user.email : '';
  },
};
