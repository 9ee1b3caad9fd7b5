import { useEffect, useState } from 'react';
import { apiClient } from '../../services/application';
import { support } from '../../services/resources';
import './ticketChat.css';

/** The props of {@link AttachedPicture}. */
export interface AttachedPictureProps {
  readonly attachmentId: string;
}

/**
 * The picture attached to one message, read through the signed-in download; a click opens it
 * whole in a new window. Nothing is shown until it has arrived, nor when it cannot be read. Its
 * temporary address lives only while the picture is on screen, and a picture that arrives after
 * it has left never gets one.
 */
export function AttachedPicture({ attachmentId }: AttachedPictureProps) {
  const [address, setAddress] = useState<string>();

  useEffect(() => {
    let left = false;
    let made: string | undefined;
    support.attachment(apiClient, attachmentId).then(
      (picture) => {
        if (left) return;
        made = URL.createObjectURL(picture);
        setAddress(made);
      },
      () => undefined,
    );
    return () => {
      left = true;
      if (made === undefined) return;
      URL.revokeObjectURL(made);
      setAddress(undefined);
    };
  }, [attachmentId]);

  if (address === undefined) return null;
  return (
    <a className="attached-picture" href={address} target="_blank" rel="noopener noreferrer">
      <img className="attached-picture__image" src={address} alt="Attached screenshot" />
      <span className="visually-hidden"> (opens in a new window)</span>
    </a>
  );
}
