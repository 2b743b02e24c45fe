import { describe, expect, it } from 'vitest';
import { SKILLS_CATALOG } from '../../assistant/mcp/catalogue';
import { filterSkills, type CategoryChoice } from './skill_filter';

describe('skills store filter', () => {
  it.each<[string, CategoryChoice, string[]]>([
    ['', 'All', SKILLS_CATALOG.map((e) => e.id)],
    ['figma', 'Engineering', []],
    ['FIGMA', 'All', ['mcp-figma-compiler']],
    ['figma', 'Design', ['mcp-figma-compiler']],
    ['', 'Engineering', ['mcp-fullstack-scaffolder', 'mcp-mobile-builder']],
    // The description counts too: "Snowflake" is only in the SQL entry's description.
    ['snowflake', 'All', ['mcp-enterprise-sql']],
    ['  expo ', 'All', ['mcp-mobile-builder']],
    ['', 'Finance', []],
  ])('search %j in %s', (search, category, ids) => {
    expect(filterSkills(SKILLS_CATALOG, search, category).map((e) => e.id)).toEqual(ids);
  });
});
