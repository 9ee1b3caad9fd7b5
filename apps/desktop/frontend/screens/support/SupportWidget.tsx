import { useEffect, useMemo, useRef } from 'react';
import { apiClient } from '../../services/application';
import { captureScreenshot } from '../../services/captureScreenshot';
import { support } from '../../services/resources';
import { useObservedState } from '../../session/useObservedState';
import { ReportDialog } from './ReportDialog';
import { SupportDesk, supportButtonName, unreadCount } from './supportDesk';
import { SupportPanel } from './SupportPanel';
import './support.css';

/**
 * The support button in the window's bottom-right corner, the panel of conversations it opens and
 * the report dialog. None of it ever appears in a screenshot taken for a report.
 */
export function SupportWidget() {
  const desk = useMemo(
    () =>
      new SupportDesk({
        readTickets: () => support.tickets(apiClient),
        capture: captureScreenshot,
      }),
    [],
  );
  useEffect(() => desk.start(), [desk]);
  const state = useObservedState(desk);
  const unread = unreadCount(state.tickets);

  // Focus comes back to the button when the panel or the report it stood for goes away.
  const hidden = state.panelOpen || state.report !== null;
  const button = useRef<HTMLButtonElement>(null);
  const wasHidden = useRef(false);
  useEffect(() => {
    if (!hidden && wasHidden.current) button.current?.focus();
    wasHidden.current = hidden;
  }, [hidden]);

  return (
    <div className="support-widget" data-no-capture>
      {!hidden && (
        <button
          ref={button}
          type="button"
          className="support-button"
          aria-label={supportButtonName(unread)}
          onClick={desk.openPanel}
        >
          <span aria-hidden="true">💬</span>
          {state.capturing ? 'Capturing…' : 'Support'}
          {unread > 0 && <span className="support-button__count">{unread}</span>}
        </button>
      )}
      {state.panelOpen && <SupportPanel desk={desk} state={state} />}
      {state.report !== null && (
        <ReportDialog screenshot={state.report.screenshot} onClose={desk.closeReport} />
      )}
    </div>
  );
}
