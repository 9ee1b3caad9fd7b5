/** What a session may do; a session's permissions travel as one text, the names joined by ", ". */
export type Permission =
  'ScreenView' | 'Mouse' | 'Keyboard' | 'FileTransfer' | 'Clipboard' | 'Audio' | 'Recording';

/** Whether a permission list names `name`: one of its comma-separated pieces, trimmed, is it. */
export function hasPermission(list: string, name: Permission): boolean {
  return list.split(',').some((piece) => piece.trim() === name);
}

/** Whether a permission list lets the viewer act on the remote computer: mouse or keyboard. */
export function allowsControl(list: string): boolean {
  return hasPermission(list, 'Mouse') || hasPermission(list, 'Keyboard');
}

/** The permission list of `names`. */
export function joinPermissions(names: readonly Permission[]): string {
  return names.join(', ');
}
