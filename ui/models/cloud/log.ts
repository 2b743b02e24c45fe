// Failures go to the console by their message only: a request's error can carry its URL, and
// Gemini's URLs carry the key.

export function logFailure(description: string, error: unknown): void {
  const message = error instanceof Error ? error.message : String(error);
  console.error(description, message.replace(/([?&]key=)[^&\s]*/gi, '$1***'));
}
