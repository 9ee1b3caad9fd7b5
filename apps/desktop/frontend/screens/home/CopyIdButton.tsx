import { useState } from 'react';
import { Icon } from '../blocks/Icon';

/** Copies a device ID, digits only, to the system clipboard, and says so once it did. */
export function CopyIdButton({ publicId }: { readonly publicId: string }) {
  const [copied, setCopied] = useState(false);

  async function copy() {
    try {
      await navigator.clipboard.writeText(publicId.replace(/\D/g, ''));
      setCopied(true);
    } catch {
      // Without clipboard access (or with it refused) nothing was copied, so nothing says so.
      setCopied(false);
    }
  }

  return (
    <button type="button" className="button" onClick={() => void copy()}>
      <Icon name="copy" />
      {copied ? 'Copied' : 'Copy'}
    </button>
  );
}
