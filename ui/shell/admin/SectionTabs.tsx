// The dashboard's side list of sections: a tab list, so arrows, Home and End move between sections
// and Tab goes on into the open one.
import { useRef, type KeyboardEvent } from 'react';

export interface SectionTab<Id extends string> {
  id: Id;
  label: string;
}

interface SectionTabsProps<Id extends string> {
  label: string;
  tabs: readonly SectionTab<Id>[];
  selected: Id;
  onSelect(id: Id): void;
}

export const tabId = (id: string) => `ka-tab-${id}`;
export const panelId = (id: string) => `ka-panel-${id}`;

const STEPS: Record<string, (index: number, count: number) => number> = {
  ArrowDown: (i, n) => (i + 1) % n,
  ArrowRight: (i, n) => (i + 1) % n,
  ArrowUp: (i, n) => (i - 1 + n) % n,
  ArrowLeft: (i, n) => (i - 1 + n) % n,
  Home: () => 0,
  End: (_i, n) => n - 1,
};

export function SectionTabs<Id extends string>({ label, tabs, selected, onSelect }: SectionTabsProps<Id>) {
  const list = useRef<HTMLDivElement>(null);

  function onKeyDown(event: KeyboardEvent) {
    const step = STEPS[event.key];
    if (!step) return;
    event.preventDefault();
    // Steps from the focused tab; that is the open one unless something else moved the focus.
    const from = tabs.findIndex((tab) => tabId(tab.id) === (event.target as HTMLElement).id);
    const next = tabs[step(from < 0 ? tabs.findIndex((tab) => tab.id === selected) : from, tabs.length)];
    onSelect(next.id);
    list.current?.querySelector<HTMLElement>(`#${tabId(next.id)}`)?.focus();
  }

  return (
    <div ref={list} className="ka-tabs" role="tablist" aria-label={label} aria-orientation="vertical" onKeyDown={onKeyDown}>
      {tabs.map((tab) => (
        <button
          key={tab.id}
          id={tabId(tab.id)}
          type="button"
          role="tab"
          aria-selected={tab.id === selected}
          aria-controls={tab.id === selected ? panelId(tab.id) : undefined}
          tabIndex={tab.id === selected ? 0 : -1}
          className="ka-tab"
          onClick={() => onSelect(tab.id)}
        >
          {tab.label}
        </button>
      ))}
    </div>
  );
}
