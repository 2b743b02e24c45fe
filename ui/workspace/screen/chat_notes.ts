// Messages the workspace posts for the chat (review accepted, selection attached, ...), kept until
// the chat itself arrives and shown as plain text in its slot.
import { useSyncExternalStore } from 'react';
import type { ChatNote } from '../session/session_api';

export interface AttachedSelection {
  fileName: string;
  text: string;
}

export interface ChatNotes {
  add(note: ChatNote): void;
  list(): readonly ChatNote[];
  /** The editor selection the user attached for the next chat message. */
  attach(selection: AttachedSelection, note: ChatNote): void;
  attached(): AttachedSelection | null;
  subscribe(listener: () => void): () => void;
}

export function createChatNotes(): ChatNotes {
  let notes: readonly ChatNote[] = [];
  let selection: AttachedSelection | null = null;
  const listeners = new Set<() => void>();
  const add = (note: ChatNote): void => {
    notes = [...notes, note];
    for (const listener of [...listeners]) listener();
  };
  return {
    add,
    list: () => notes,
    attach(next, note) {
      selection = next;
      add(note);
    },
    attached: () => selection,
    subscribe(listener) {
      listeners.add(listener);
      return () => {
        listeners.delete(listener);
      };
    },
  };
}

export function useChatNotes(notes: ChatNotes): readonly ChatNote[] {
  return useSyncExternalStore(notes.subscribe, notes.list);
}
