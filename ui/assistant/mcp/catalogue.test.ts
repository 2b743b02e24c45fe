import { describe, expect, it } from 'vitest';
import { SKILLS_CATALOG, catalogueToolOwner, mcpHost } from './catalogue';

describe('skills catalogue', () => {
  it('lists the eight entries in order, each endpoint a WebSocket URL on the MCP host', () => {
    expect(SKILLS_CATALOG.map((e) => [e.id, e.category, e.color, e.mcpUrl.slice(mcpHost().length)])).toEqual([
      ['mcp-data-scientist-vm', 'Databases', '#3776AB', '/python-vm'],
      ['mcp-enterprise-sql', 'Databases', '#29B5E8', '/enterprise-sql'],
      ['mcp-figma-compiler', 'Design', '#F24E1E', '/figma-compiler'],
      ['mcp-tailwind-master', 'Design', '#38BDF8', '/tailwind-master'],
      ['mcp-ai-visionary', 'Design', '#8B5CF6', '/ai-visionary'],
      ['mcp-image-editor', 'Design', '#EC4899', '/image-editor'],
      ['mcp-fullstack-scaffolder', 'Engineering', '#000000', '/fullstack-scaffolder'],
      ['mcp-mobile-builder', 'Engineering', '#61DAFB', '/mobile-builder'],
    ]);
    for (const e of SKILLS_CATALOG) expect(e.mcpUrl).toMatch(/^wss?:\/\/[^/]+\/[a-z-]+$/);
  });

  it('gives each tool an OpenAI function schema with its parameter types and required list', () => {
    const shape = Object.fromEntries(
      SKILLS_CATALOG.flatMap((e) =>
        e.tools.map(({ type, function: f }) => {
          expect(type).toBe('function');
          const p = f.parameters as { type: string; properties: Record<string, { type: string; items?: { type: string } }>; required: string[] };
          expect(p.type).toBe('object');
          const types = Object.entries(p.properties).map(([k, v]) => `${k}:${v.type}${v.items ? `<${v.items.type}>` : ''}`);
          return [f.name, `${types.join(',')} | ${p.required.join(',')}`];
        }),
      ),
    );
    expect(shape).toEqual({
      python_execute_script: 'code:string,dependencies:array<string> | code',
      python_analyze_csv: 'file_path:string | file_path',
      sql_run_analytical_query: 'engine:string,query:string | engine,query',
      sql_infer_schema: 'engine:string,database:string | engine,database',
      figma_compile_component: 'file_key:string,node_id:string,framework:string,styling:string | file_key,node_id,framework,styling',
      ui_generate_layout: 'description:string,responsive:boolean | description',
      ui_audit_accessibility: 'html_snippet:string | html_snippet',
      vision_generate_image: 'prompt:string,negative_prompt:string,aspect_ratio:string | prompt',
      image_remove_background: 'image_url:string | image_url',
      image_upscale_4k: 'image_url:string,scale_factor:number | image_url',
      app_generate_architecture: 'project_name:string,frontend:string,backend:string,database:string | project_name,frontend,backend,database',
      app_configure_docker: 'services:array<string> | services',
      mobile_setup_expo: 'app_name:string,template:string | app_name',
      mobile_build_apk: 'platform:string | platform',
    });
  });

  it('keeps the exact texts', () => {
    const figma = SKILLS_CATALOG[2];
    expect([figma.name, figma.icon]).toEqual(['Figma to Code Compiler', '🎨']);
    expect(SKILLS_CATALOG[5].icon).toBe('✂️');
    expect(SKILLS_CATALOG[6].icon).toBe('🏗️');
    expect(catalogueToolOwner('image_upscale_4k')?.name).toBe('AI Image Editor Lab');
    const upscale = SKILLS_CATALOG[5].tools[1].function;
    expect(upscale.description).toBe('Aplica algoritmos de super-resolución (ESRGAN) para mejorar nitidez de fotos pixeladas o antiguas.');
    expect(catalogueToolOwner('read_file')).toBeUndefined();
  });
});
