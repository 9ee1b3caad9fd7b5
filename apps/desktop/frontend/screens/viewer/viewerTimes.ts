/** Less time than this left before the session must end is shown as a warning. */
export const endsSoonMs = 60_000;

const twoDigits = (value: number) => String(value).padStart(2, '0');

/** A number of whole seconds as HH:MM:SS. */
export function clockText(seconds: number): string {
  const hours = Math.floor(seconds / 3_600);
  return `${twoDigits(hours)}:${minutesText(seconds % 3_600)}`;
}

/** Whole seconds under an hour as MM:SS. */
function minutesText(seconds: number): string {
  return `${twoDigits(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}`;
}

/** The time left before a session must end, as the toolbar shows it. */
export interface EndsIn {
  /** MM:SS, or HH:MM:SS while an hour or more is left. */
  readonly text: string;
  /** Less than a minute is left. */
  readonly soon: boolean;
}

/** The time left from `now` until `deadline` (both in milliseconds), never below zero. */
export function endsIn(deadline: number, now: number): EndsIn {
  const left = deadline - now;
  const seconds = Math.max(0, Math.round(left / 1_000));
  // Hours are left off under an hour only: 75 minutes left must not read as 15.
  return {
    text: seconds >= 3_600 ? clockText(seconds) : minutesText(seconds),
    soon: left < endsSoonMs,
  };
}

/** The owner's time to answer as M:SS, so that 120 seconds show as 2:00. */
export function countdownText(seconds: number): string {
  return `${String(Math.floor(seconds / 60))}:${twoDigits(seconds % 60)}`;
}
