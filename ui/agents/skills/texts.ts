// The skills store's texts and the chat's active-skills line, in both interface languages.
import { useI18n } from '../../shell/i18n/I18nProvider';
import type { Language } from '../../shell/i18n/translations';
import type { CategoryChoice } from './skill_filter';

const esLA = {
  title: 'AI Skills Store',
  subtitle: 'Potencia a tu Agente Autónomo con habilidades externas (Model Context Protocol).',
  close: 'Cerrar Tienda',
  search: 'Buscar habilidades (ej. Postgres, Figma)...',
  categoriesLabel: 'Categorías',
  install: ' Instalar Habilidad',
  uninstall: ' Desinstalar Habilidad',
  installed: 'Instalada',
  noResults: 'Ninguna habilidad coincide con la búsqueda.',
  failed: 'No se pudo cambiar la habilidad:',
  activeSkills: 'Habilidades Activas:',
  categories: {
    All: 'Todas',
    Databases: 'Bases de Datos',
    Engineering: 'Ingeniería / DevOps',
    Productivity: 'Productividad',
    Design: 'Diseño / Creativo',
    Marketing: 'Marketing / Ventas',
    Writing: 'Redacción / Idiomas',
    Finance: 'Finanzas / Análisis',
    Business: 'Negocios / Legal',
  } as Record<CategoryChoice, string>,
};

const enUS: typeof esLA = {
  title: 'AI Skills Store',
  subtitle: 'Power up your Autonomous Agent with external skills (Model Context Protocol).',
  close: 'Close Store',
  search: 'Search skills (e.g. Postgres, Figma)...',
  categoriesLabel: 'Categories',
  install: ' Install Skill',
  uninstall: ' Uninstall Skill',
  installed: 'Installed',
  noResults: 'No skill matches the search.',
  failed: 'The skill could not be changed:',
  activeSkills: 'Active Skills:',
  categories: {
    All: 'All',
    Databases: 'Databases',
    Engineering: 'Engineering / DevOps',
    Productivity: 'Productivity',
    Design: 'Design / Creative',
    Marketing: 'Marketing / Sales',
    Writing: 'Writing / Languages',
    Finance: 'Finance / Analysis',
    Business: 'Business / Legal',
  },
};

export type SkillsTexts = typeof esLA;
const TEXTS: Record<Language, SkillsTexts> = { 'es-LA': esLA, 'en-US': enUS };

export function useSkillsTexts(): SkillsTexts {
  return TEXTS[useI18n().language] ?? esLA;
}
