/** How long the address of saved bytes stays valid: long enough for the download to read them. */
export const downloadHandleMs = 60_000;

/**
 * Hands `bytes` to the web view's download facility under `name`, which stores them in the
 * user's Downloads folder.
 */
export function saveToDownloads(bytes: Blob, name: string): void {
  const address = URL.createObjectURL(bytes);
  const link = document.createElement('a');
  link.href = address;
  link.download = name;
  link.click();
  // The download reads the bytes after this returns, so the address is released only later.
  setTimeout(() => {
    URL.revokeObjectURL(address);
  }, downloadHandleMs);
}
