// Account passwords: at least 8 characters, one ASCII letter and one digit.
export function isAcceptablePassword(password: string): boolean {
  return password.length >= 8 && /[A-Za-z]/.test(password) && /[0-9]/.test(password);
}
