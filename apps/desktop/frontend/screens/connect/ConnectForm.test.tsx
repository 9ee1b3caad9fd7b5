import { cleanup, fireEvent, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { ConnectForm } from './ConnectForm';
import { connectQueryTarget } from './connectQuery';

afterEach(() => {
  cleanup();
  history.replaceState(null, '', '/');
});

const field = () => screen.getByLabelText<HTMLInputElement>('Remote ID');
const pressed = (name: string) => screen.getByRole('button', { name }).getAttribute('aria-pressed');

describe('ConnectForm', () => {
  it('hands over the ID as typed and the mode chosen', () => {
    const onConnect = vi.fn();
    render(<ConnectForm onConnect={onConnect} />);
    expect(pressed('View only')).toBe('true');
    fireEvent.change(field(), { target: { value: '123 456 789' } });
    fireEvent.click(screen.getByRole('button', { name: 'Full control' }));
    expect(pressed('Full control')).toBe('true');
    expect(pressed('View only')).toBe('false');
    fireEvent.click(screen.getByRole('button', { name: 'Connect' }));
    expect(onConnect.mock.calls).toEqual([['123 456 789', true]]);
  });

  it('starts from what it is given, or else from the page address', () => {
    history.replaceState(null, '', '/?connect=987-654-3210');
    const { unmount } = render(
      <ConnectForm onConnect={vi.fn()} initialTarget="111222333" initialControl />,
    );
    expect(field().value).toBe('111222333');
    expect(pressed('Full control')).toBe('true');
    unmount();
    render(<ConnectForm onConnect={vi.fn()} />);
    expect(field().value).toBe('987654321');
  });
});

describe('connectQueryTarget', () => {
  it.each([
    ['?connect=123456789', '123456789'],
    ['?connect=123%20456%20789', '123456789'],
    ['?connect=12-34-56-78-90-12', '123456789'],
    ['?connect=abc', ''],
    ['?other=1', ''],
    ['', ''],
  ])('%s gives "%s"', (search, target) => {
    expect(connectQueryTarget(search)).toBe(target);
  });
});
