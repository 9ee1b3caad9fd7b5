import { act } from '@testing-library/react';

/** For the tests of views: lets every answer already given arrive, and what it sets off. */
export function settle(): Promise<void> {
  return act(() => new Promise<void>((resolve) => setTimeout(resolve, 0)));
}
