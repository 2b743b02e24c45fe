/** A route with the e-mail address as its `email` query value (a "+" survives the trip). */
export function withEmail(path: string, email: string): string {
  return `${path}?${new URLSearchParams({ email }).toString()}`;
}
