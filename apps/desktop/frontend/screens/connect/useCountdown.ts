import { useEffect, useState } from 'react';

/**
 * A counter from `start`, one lower every 1000 ms until it reaches 0; it never reads below 0, even
 * for a `start` below it.
 */
export function useCountdown(start: number): number {
  const [left, setLeft] = useState(start);
  const running = left > 0;
  useEffect(() => {
    if (!running) return undefined;
    const timer = setInterval(() => {
      setLeft((now) => now - 1);
    }, 1_000);
    return () => {
      clearInterval(timer);
    };
  }, [running]);
  return Math.max(0, left);
}
