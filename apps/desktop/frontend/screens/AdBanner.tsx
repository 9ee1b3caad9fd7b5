import { useState } from 'react';
import { apiClient } from '../services/application';
import { advertisements } from '../services/resources';
import { useDataLoader } from './blocks/useDataLoader';
import './adBanner.css';

/** Only an address of the secure web becomes a link; anything else is shown without one. */
const linkPrefix = 'https://';

/**
 * The guest's advertisement in the window's bottom-right corner. It reads one banner when it is
 * made and never again while it lives, so a closed banner stays closed until the shell makes a
 * new one. Support screenshots leave it out.
 */
export function AdBanner() {
  const { data: banner } = useDataLoader(() => advertisements.banner(apiClient), []);
  const [closed, setClosed] = useState(false);
  if (banner == null || closed) return null;

  const { title, body, linkUrl } = banner;
  return (
    <aside className="ad-banner" aria-label="Advertisement" data-no-capture>
      <div className="ad-banner__head">
        <span className="ad-banner__tag">Ad</span>
        <button
          type="button"
          className="ad-banner__close"
          aria-label="Close advertisement"
          onClick={() => {
            setClosed(true);
          }}
        >
          ✕
        </button>
      </div>
      <p className="ad-banner__title">{title}</p>
      <p className="ad-banner__body">{body}</p>
      {linkUrl?.startsWith(linkPrefix) === true && (
        <a
          className="ad-banner__link"
          href={linkUrl}
          target="_blank"
          rel="noopener noreferrer sponsored"
          referrerPolicy="no-referrer"
        >
          Learn more →
        </a>
      )}
    </aside>
  );
}
