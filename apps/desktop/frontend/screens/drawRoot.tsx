import { StrictMode } from 'react';
import { createRoot } from 'react-dom/client';
import { AppRoot } from './AppRoot';
import './base.css';

/** Draws the interface into the page's `root` element. */
export function drawRoot(container: HTMLElement | null): void {
  if (container === null) {
    throw new Error('The page has no element with the id "root" to draw the interface into.');
  }
  createRoot(container).render(
    <StrictMode>
      <AppRoot />
    </StrictMode>,
  );
}
