// Where inline suggestions come from. The screen feeds it the editor's context on every edit.
export interface SuggestionSource {
  request(linesBefore: string, linesAfter: string, cursorLine: string): void;
  cancel(): void;
}

/** Answers nothing; stands in until suggestions are served. */
export const quietSuggestionSource: SuggestionSource = {
  request() {},
  cancel() {},
};
