import { Activity, Brain, Code, Database, Network, Presentation, Zap } from 'lucide-react';
import type { PersonaIcon as IconName } from './personas';

const ICONS = { brain: Brain, code: Code, zap: Zap, database: Database, activity: Activity, presentation: Presentation, network: Network };

export function PersonaIcon({ name, size = 18, color }: { name: IconName; size?: number; color?: string }) {
  const Icon = ICONS[name];
  return <Icon size={size} color={color} aria-hidden="true" />;
}
