import { Observers } from './observers';
import type { ProblemRecord, Registration, TokenPair } from './records';

/** One HTTP exchange as the client asks for it. */
export interface Exchange {
  readonly method: string;
  readonly headers: Record<string, string>;
  readonly body: BodyInit | null;
}

/** Performs one exchange; the web platform's `fetch` is one. */
export type FetchImpl = (url: string, exchange: Exchange) => Promise<Response>;

/** `fetchImpl` with `headers` set on every exchange, over the exchange's own of the same name. */
export function withHeaders(
  fetchImpl: FetchImpl,
  headers: Readonly<Record<string, string>>,
): FetchImpl {
  return (url, exchange) =>
    fetchImpl(url, { ...exchange, headers: { ...exchange.headers, ...headers } });
}

/** Where the client keeps the sign-in record. */
export interface TokenHolder {
  load(): TokenPair | undefined;
  save(pair: TokenPair | undefined): void;
}

export interface ApiClientOptions {
  /** The service's origin, without a trailing slash. */
  readonly baseUrl: string;
  /** Sent as `X-App-Version` when given. */
  readonly appVersion?: string;
  /** Without one, the pair is kept in memory only. */
  readonly store?: TokenHolder;
  readonly fetchImpl?: FetchImpl;
}

type Method = 'GET' | 'POST' | 'PUT' | 'DELETE';

/** The one way the interface talks to the service's REST interface under `/api/v1`. */
export interface ApiClient {
  /**
   * Sends `body` (when given) as JSON and answers the parsed JSON body, or `undefined` for an
   * empty one. A 401 outside `/auth/` refreshes the sign-in once and repeats the request once.
   * Rejects with an {@link ApiError} for any status outside 200 to 299.
   */
  request<T = unknown>(method: Method, path: string, body?: unknown): Promise<T>;
  get<T = unknown>(path: string): Promise<T>;
  /** Sends the empty record {} when no body is given. */
  post<T = unknown>(path: string, body?: unknown): Promise<T>;
  put<T = unknown>(path: string, body: unknown): Promise<T>;
  del<T = unknown>(path: string): Promise<T>;
  /**
   * The body as binary data with its media type. A lapsed token is handled as for
   * {@link ApiClient.request}; any status outside 200 to 299 rejects with an {@link ApiError}.
   */
  download(path: string): Promise<Blob>;
  /** Exchanges the refresh token for a new pair; true when one was stored. */
  refresh(): Promise<boolean>;
  /** Called when the service refuses the refresh token; answers the function that removes it. */
  onSignedOut(listener: () => void): () => void;
  signedIn(): boolean;
  /** The current access token, or empty text; never refreshes. */
  accessToken(): Promise<string>;
  register(registration: Registration): Promise<void>;
  /** Creates a guest and keeps its pair. */
  guest(): Promise<TokenPair>;
  /** Signs in and keeps the pair; `mfaCode` is sent only when given. */
  login(email: string, password: string, mfaCode?: string): Promise<TokenPair>;
  /** Forgets the pair at once, then tells the service; never fails. */
  logout(): Promise<void>;
}

/** A refusal of the service, carrying its problem record; the message is the record's title. */
export class ApiError extends Error {
  readonly problem: ProblemRecord;

  constructor(problem: ProblemRecord) {
    super(problem.title);
    this.name = 'ApiError';
    this.problem = problem;
  }
}

/** The text a view shows for any failure. */
export function errorText(failure: unknown): string {
  return failure instanceof Error ? failure.message : 'Something went wrong.';
}

/** The answers that end a sign-in: the service no longer knows the refresh token. */
const refusedRefresh = new Set([400, 401]);

/**
 * Whether `path` is one of the sign-in endpoints, whose 401 is their answer (a wrong password, a
 * spent refresh token) rather than a lapsed access token.
 */
function isSignInPath(path: string): boolean {
  return path.startsWith('/auth/');
}

/** A record that can stand as the refusal's problem details. */
function isProblemRecord(value: unknown): value is ProblemRecord {
  return (
    typeof value === 'object' &&
    value !== null &&
    'title' in value &&
    typeof value.title === 'string'
  );
}

/** The problem record for a refusal whose body is none, or not a problem record. */
function madeUpProblem(response: Response, fallback: string): ProblemRecord {
  return {
    title: response.statusText === '' ? fallback : response.statusText,
    status: response.status,
  };
}

/** The JSON value of a body; `undefined` for empty text or text that is not JSON. */
function parsedBody(text: string): unknown {
  if (text === '') return undefined;
  try {
    return JSON.parse(text) as unknown;
  } catch {
    return undefined;
  }
}

/** Keeps the pair in memory only, starting empty. */
function memoryHolder(): TokenHolder {
  let pair: TokenPair | undefined;
  return {
    load: () => pair,
    save: (next) => {
      pair = next;
    },
  };
}

export function createApiClient({
  baseUrl,
  appVersion,
  store = memoryHolder(),
  fetchImpl = (url, exchange) => fetch(url, exchange),
}: ApiClientOptions): ApiClient {
  let refreshInFlight: Promise<boolean> | undefined;
  const signedOutListeners = new Observers();

  /** One exchange as it is: no 401 handling, no reading of the answer. */
  function send(method: Method, path: string, body?: unknown): Promise<Response> {
    const multipart = body instanceof FormData;
    const headers: Record<string, string> = {};
    if (body !== undefined && !multipart) headers['Content-Type'] = 'application/json';
    const token = store.load()?.accessToken;
    if (token !== undefined && token !== '') headers.Authorization = `Bearer ${token}`;
    if (appVersion !== undefined) headers['X-App-Version'] = appVersion;
    const sent = body === undefined ? null : multipart ? body : JSON.stringify(body);
    return fetchImpl(`${baseUrl}/api/v1${path}`, { method, headers, body: sent });
  }

  async function exchangeRefreshToken(): Promise<boolean> {
    const pair = store.load();
    if (pair === undefined) return false;
    const response = await send('POST', '/auth/refresh', { refreshToken: pair.refreshToken });
    if (response.ok) {
      store.save(JSON.parse(await response.text()) as TokenPair);
      return true;
    }
    if (refusedRefresh.has(response.status)) {
      store.save(undefined);
      signedOutListeners.notify();
    }
    return false;
  }

  function refresh(): Promise<boolean> {
    refreshInFlight ??= exchangeRefreshToken().finally(() => {
      refreshInFlight = undefined;
    });
    return refreshInFlight;
  }

  /**
   * Sends once more with a fresh token when the first answer says the token has lapsed. The
   * repeat's answer stands whatever it is, so a refusal after a refresh is never refreshed again.
   */
  async function sendRenewing(method: Method, path: string, body?: unknown): Promise<Response> {
    const response = await send(method, path, body);
    if (response.status === 401 && !isSignInPath(path) && (await refresh())) {
      return send(method, path, body);
    }
    return response;
  }

  async function request<T>(method: Method, path: string, body?: unknown): Promise<T> {
    const response = await sendRenewing(method, path, body);
    const value = parsedBody(await response.text());
    if (!response.ok) {
      const problem = isProblemRecord(value)
        ? value
        : response.status === 403
          ? { title: 'Your account is not allowed to do this.', status: 403 }
          : madeUpProblem(response, 'Request failed');
      throw new ApiError(problem);
    }
    return value as T;
  }

  async function download(path: string): Promise<Blob> {
    const response = await sendRenewing('GET', path);
    if (!response.ok) throw new ApiError(madeUpProblem(response, 'Download failed'));
    return response.blob();
  }

  async function signIn(path: string, body?: unknown): Promise<TokenPair> {
    const pair = await request<TokenPair>('POST', path, body);
    store.save(pair);
    return pair;
  }

  return {
    request,
    get: <T>(path: string) => request<T>('GET', path),
    post: <T>(path: string, body: unknown = {}) => request<T>('POST', path, body),
    put: <T>(path: string, body: unknown) => request<T>('PUT', path, body),
    del: <T>(path: string) => request<T>('DELETE', path),
    download,
    refresh,
    onSignedOut: (listener) => signedOutListeners.add(listener),
    signedIn: () => store.load() !== undefined,
    accessToken: () => Promise.resolve(store.load()?.accessToken ?? ''),
    async register(registration) {
      await request('POST', '/auth/register', registration);
    },
    guest: () => signIn('/auth/guest'),
    login: (email, password, mfaCode) =>
      signIn(
        '/auth/login',
        mfaCode === undefined ? { email, password } : { email, password, mfaCode },
      ),
    async logout() {
      const pair = store.load();
      store.save(undefined);
      if (pair === undefined) return;
      try {
        // The store is empty now, so this goes out without a bearer token.
        await send('POST', '/auth/logout', { refreshToken: pair.refreshToken });
      } catch {
        // The sign-in is gone here whether or not the service heard of it.
      }
    },
  };
}
