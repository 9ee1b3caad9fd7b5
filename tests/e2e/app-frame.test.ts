import type { Page, Request } from 'playwright-core';
import { describe, expect, it } from 'vitest';
import { mailsTo, verifiedAccount, type Mail } from './fixtures/accounts';
import { saveScreenshot } from './fixtures/artefacts';
import { authenticatorCode, currentStep } from './fixtures/authenticator';
import { startServiceAndBrowser } from './fixtures/suite';

const password = 'correct horse battery';

/** A fresh window onto the interface (nothing stored), recording the requests it makes. */
async function openInterface(url: string, newPage: () => Promise<Page>) {
  const page = await newPage();
  const requests: Request[] = [];
  const errors: string[] = [];
  page.on('request', (request) => requests.push(request));
  page.on('pageerror', (error) => errors.push(error.message));
  await page.setViewportSize({ width: 1100, height: 760 });
  await page.goto(url);
  const sent = (method: string, path: string) =>
    requests.filter((request) => request.method() === method && request.url().endsWith(path));
  return { page, errors, sent };
}

describe('the application frame against the local service', () => {
  const world = startServiceAndBrowser({ development: true, ownInterface: true });

  const open = () => {
    const { service, browser } = world();
    return openInterface(service.url, async () => (await browser.newContext()).newPage());
  };

  it('signs a first run in as exactly one guest and shows the guest shell', async () => {
    const { page, errors, sent } = await open();
    const navigation = page.getByRole('navigation', { name: 'Main' });

    await navigation.getByText('Not signed in').waitFor();
    await page.getByRole('heading', { name: 'Home' }).waitFor();
    expect(await navigation.getByRole('button', { name: 'Log in / Create account' }).count()).toBe(
      1,
    );
    expect(await navigation.getByRole('button', { name: 'Sign out' }).count()).toBe(0);
    expect(sent('POST', '/api/v1/auth/guest')).toHaveLength(1);
    expect(await page.locator('[aria-current="page"]').textContent()).toBe('Home');
    await saveScreenshot(page, 'home-frame');

    // Wide windows put the navigation in a 232-pixel column; narrow ones in a strip across the top.
    const product = navigation.getByText('Corvane', { exact: true });
    expect((await navigation.boundingBox())?.width).toBe(232);
    expect(await product.isVisible()).toBe(true);
    await page.setViewportSize({ width: 700, height: 760 });
    expect(await navigation.boundingBox()).toMatchObject({ x: 0, y: 0, width: 700 });
    expect(await product.isVisible()).toBe(false);
    await saveScreenshot(page, 'home-frame-narrow');

    // A reload keeps the guest: no second guest is made.
    await page.reload();
    await navigation.getByText('Not signed in').waitFor();
    expect(sent('POST', '/api/v1/auth/guest')).toHaveLength(1);
    expect(errors).toEqual([]);
  });

  it('registers a guest through the overlay, verifies, signs in, and signs out to a new guest', async () => {
    const { service } = world();
    const { page, errors, sent } = await open();
    const navigation = page.getByRole('navigation', { name: 'Main' });
    await navigation.getByRole('button', { name: 'Log in / Create account' }).click();

    const overlay = page.getByRole('dialog');
    await overlay.getByRole('heading', { name: 'Login' }).waitFor();
    await overlay.getByRole('button', { name: 'Create account' }).click();
    await overlay.getByRole('heading', { name: 'Create account' }).waitFor();
    await overlay.getByLabel('Name', { exact: true }).fill('Grace Hopper');
    await overlay.getByLabel('Email', { exact: true }).fill('grace@example.com');
    await overlay.getByLabel('Password', { exact: true }).fill(password);
    await overlay.getByRole('button', { name: 'Create account' }).last().click();

    // The guest becomes the account, which cannot sign in before its address is verified.
    await overlay.getByRole('button', { name: 'Send the verification email again' }).waitFor();
    expect(sent('POST', '/api/v1/users/me/upgrade')).toHaveLength(1);
    expect(sent('POST', '/api/v1/auth/register')).toHaveLength(0);
    await saveScreenshot(page, 'sign-in-overlay');

    const outbox = (await (await fetch(`${service.url}/api/v1/dev/outbox`)).json()) as Mail[];
    const mail = outbox.find(({ to }) => to === 'grace@example.com');
    expect(mail).toBeDefined();
    expect((await fetch(mail?.link ?? '')).ok).toBe(true);

    await overlay.getByRole('button', { name: 'Back to sign in' }).click();
    await overlay.getByLabel('Email', { exact: true }).fill('grace@example.com');
    await overlay.getByLabel('Password', { exact: true }).fill(password);
    await overlay.getByRole('button', { name: 'Sign in' }).click();

    // The shell is built anew for the account.
    await navigation.getByText('Grace Hopper').waitFor();
    expect(await page.getByRole('dialog').count()).toBe(0);
    const signOut = navigation.getByRole('button', { name: 'Sign out' });
    await signOut.waitFor();
    expect(await navigation.getByText('Not signed in').count()).toBe(0);

    await signOut.click();
    await navigation.getByText('Not signed in').waitFor();
    const logout = sent('POST', '/api/v1/auth/logout');
    expect(logout).toHaveLength(1);
    expect(await logout[0]?.headerValue('authorization')).toBeNull();
    expect(sent('POST', '/api/v1/auth/guest')).toHaveLength(2);
    expect(errors).toEqual([]);
  });

  it('turns two-step verification on and off on the settings page with a code and the password', async () => {
    const { service } = world();
    const email = 'ada@example.com';
    await verifiedAccount(service.url, email, password);
    const { page, errors } = await open();
    const navigation = page.getByRole('navigation', { name: 'Main' });
    await navigation.getByRole('button', { name: 'Log in / Create account' }).click();
    const overlay = page.getByRole('dialog');
    await overlay.getByLabel('Email', { exact: true }).fill(email);
    await overlay.getByLabel('Password', { exact: true }).fill(password);
    await overlay.getByRole('button', { name: 'Sign in' }).click();
    await navigation.getByRole('button', { name: 'Sign out' }).waitFor();

    await navigation.getByRole('button', { name: 'Settings' }).click();
    const card = page.getByRole('region', { name: 'Two-step verification' });
    await card.getByRole('button', { name: 'Set up authenticator' }).click();
    const secret = (await card.locator('.machine-text').first().textContent()) ?? '';
    const code = card.getByLabel('code', { exact: true });
    const currentPassword = card.getByLabel('current password', { exact: true });
    expect(await currentPassword.getAttribute('type')).toBe('password');
    await saveScreenshot(page, 'settings-two-step');
    await page.setViewportSize({ width: 700, height: 760 });
    await saveScreenshot(page, 'settings-two-step-narrow');
    await page.setViewportSize({ width: 1100, height: 760 });

    await code.fill(authenticatorCode(secret, currentStep()));
    await currentPassword.fill(password);
    await card.getByRole('button', { name: 'Enable' }).click();
    await card.getByText(`Enabled for ${email}. Enter a code to turn it off.`).waitFor();

    // A wrong password turns nothing off and keeps the code, which then works with the right one.
    // The code is the next step's, since enabling took this step's.
    await code.fill(authenticatorCode(secret, currentStep() + 1));
    await currentPassword.fill('not the password');
    await card.getByRole('button', { name: 'Disable' }).click();
    await card.getByText('The current password is not correct.').waitFor();
    await currentPassword.fill(password);
    await card.getByRole('button', { name: 'Disable' }).click();
    await card.getByRole('button', { name: 'Set up authenticator' }).waitFor();

    // The owner heard of both changes by e-mail, which carries no link.
    const notices = (await mailsTo(service.url, email)).slice(1);
    expect(notices).toMatchObject([
      { subject: 'Two-step verification was turned on' },
      { subject: 'Two-step verification was turned off' },
    ]);
    expect(notices.map(({ link }) => link)).toEqual([undefined, undefined]);
    expect(errors).toEqual([]);
  });
});
