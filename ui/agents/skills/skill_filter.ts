// Which catalogue entries the skills store shows for a search text and a category.
import type { SkillCategory, SkillEntry } from '../../assistant/mcp/catalogue';

export type CategoryChoice = 'All' | SkillCategory;

export function filterSkills(entries: readonly SkillEntry[], search: string, category: CategoryChoice): SkillEntry[] {
  const needle = search.trim().toLowerCase();
  return entries.filter(
    (entry) =>
      (category === 'All' || entry.category === category) &&
      (!needle || entry.name.toLowerCase().includes(needle) || entry.description.toLowerCase().includes(needle)),
  );
}
