/** The words of a camel-case name, lower-cased: `currentPassword` gives "current password". */
export function nameWords(name: string): string {
  return name.replace(/[A-Z]/g, ' $&').toLowerCase();
}
