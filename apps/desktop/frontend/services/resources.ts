import type { ApiClient } from './apiClient';
import type {
  AdvertisementBreak,
  BannerAdvertisement,
  Block,
  Contact,
  ContactDraft,
  CreatedTicket,
  Device,
  DeviceRegistration,
  LatestVersion,
  ListAnswer,
  MfaSetup,
  Notification,
  PageRecord,
  PeerConfiguration,
  Platform,
  RecentDevice,
  Registration,
  Session,
  SessionRequest,
  Ticket,
  TicketDraft,
  TicketSummary,
  Usage,
  User,
} from './records';

/**
 * Every endpoint of the service the interface uses, with what it sends and what it reads back.
 * Answers the interface does not read are typed `unknown`. Identifiers are opaque, so each one is
 * escaped where it becomes part of a path.
 */

const at = (id: string) => encodeURIComponent(id);

export const auth = {
  forgotPassword: (api: ApiClient, email: string) => api.post('/auth/forgot-password', { email }),
  resendVerification: (api: ApiClient, email: string) =>
    api.post('/auth/resend-verification', { email }),
};

export const users = {
  me: (api: ApiClient) => api.get<User>('/users/me'),
  /** A guest becomes an account and keeps its user ID, so this computer keeps its device. */
  upgrade: (api: ApiClient, registration: Registration) =>
    api.post('/users/me/upgrade', registration),
  changePassword: (api: ApiClient, currentPassword: string, newPassword: string) =>
    api.post('/users/me/password', { currentPassword, newPassword }),
  setUpMfa: (api: ApiClient) => api.post<MfaSetup>('/users/me/mfa/setup'),
  /** Turning the second factor on or off asks for the current password as well as a code. */
  enableMfa: (api: ApiClient, code: string, currentPassword: string) =>
    api.post('/users/me/mfa/enable', { code, currentPassword }),
  disableMfa: (api: ApiClient, code: string, currentPassword: string) =>
    api.post('/users/me/mfa/disable', { code, currentPassword }),
};

export const devices = {
  list: (api: ApiClient) => api.get<Device[]>('/devices'),
  page: (api: ApiClient, page: number) =>
    api.get<ListAnswer<Device>>(`/devices?page=${String(page)}`),
  register: (api: ApiClient, registration: DeviceRegistration) =>
    api.post<Device>('/devices', registration),
  remove: (api: ApiClient, id: string) => api.del(`/devices/${at(id)}`),
  heartbeat: (api: ApiClient, id: string) => api.post(`/devices/${at(id)}/heartbeat`),
};

export const sessions = {
  request: (api: ApiClient, request: SessionRequest) => api.post<Session>('/sessions', request),
  /** The latest few, as the home page shows them. */
  latest: (api: ApiClient, pageSize: number) =>
    api.get<PageRecord<Session>>(`/sessions?pageSize=${String(pageSize)}`),
  page: (api: ApiClient, page: number) =>
    api.get<PageRecord<Session>>(`/sessions?page=${String(page)}`),
  get: (api: ApiClient, id: string) => api.get<Session>(`/sessions/${at(id)}`),
  /** Requests that wait for an answer on this user's devices. */
  incoming: (api: ApiClient) => api.get<Session[]>('/sessions/incoming'),
  recentDevices: (api: ApiClient) => api.get<RecentDevice[]>('/sessions/recent-devices'),
  peerConfiguration: (api: ApiClient) => api.get<PeerConfiguration>('/sessions/ice-servers'),
  approve: (api: ApiClient, id: string, permissions: string) =>
    api.post<Session>(`/sessions/${at(id)}/approve`, { permissions }),
  reject: (api: ApiClient, id: string) => api.post(`/sessions/${at(id)}/reject`),
  end: (api: ApiClient, id: string) => api.post(`/sessions/${at(id)}/end`),
  /** Ends a session whose two computers could not reach each other. */
  endUnconnected: (api: ApiClient, id: string) =>
    api.post(`/sessions/${at(id)}/end?reason=connection_failed`),
  setPermissions: (api: ApiClient, id: string, permissions: string) =>
    api.put(`/sessions/${at(id)}/permissions`, { permissions }),
  /** Refuses the session's viewer from now on. */
  block: (api: ApiClient, id: string) => api.post(`/sessions/${at(id)}/block`),
};

export const contacts = {
  list: (api: ApiClient) => api.get<Contact[]>('/contacts'),
  add: (api: ApiClient, contact: ContactDraft) => api.post('/contacts', contact),
  remove: (api: ApiClient, id: string) => api.del(`/contacts/${at(id)}`),
};

export const blocks = {
  list: (api: ApiClient) => api.get<Block[]>('/blocks'),
  remove: (api: ApiClient, id: string) => api.del(`/blocks/${at(id)}`),
};

export const notifications = {
  page: (api: ApiClient, page: number) =>
    api.get<ListAnswer<Notification>>(`/notifications?page=${String(page)}`),
  markRead: (api: ApiClient, id: string) => api.post(`/notifications/${at(id)}/read`),
};

export const usage = {
  mine: (api: ApiClient) => api.get<Usage>('/usage/me'),
};

export const meta = {
  /** Any JSON value but null, false, 0 or empty text means the service is reachable. */
  health: (api: ApiClient) => api.get('/health'),
  latestVersion: (api: ApiClient, platform: Platform) =>
    api.get<LatestVersion>(`/versions/latest?platform=${platform}`),
};

export const support = {
  tickets: (api: ApiClient) => api.get<TicketSummary[]>('/support/tickets'),
  open: (api: ApiClient, ticket: TicketDraft) =>
    api.post<CreatedTicket>('/support/tickets', ticket),
  ticket: (api: ApiClient, id: string) => api.get<Ticket>(`/support/tickets/${at(id)}`),
  reply: (api: ApiClient, id: string, body: string) =>
    api.post(`/support/tickets/${at(id)}/messages`, { body }),
  attachment: (api: ApiClient, id: string) => api.download(`/support/attachments/${at(id)}`),
  reportAbuse: (api: ApiClient, description: string) =>
    api.post('/support/abuse-reports', { description }),
};

export const advertisements = {
  /** Nothing when there is no banner to show. */
  banner: (api: ApiClient) => api.get<BannerAdvertisement | undefined>('/advertisements/banner'),
  next: (api: ApiClient) => api.get<AdvertisementBreak>('/advertisements/next'),
  complete: (api: ApiClient, impressionId: string) =>
    api.post(`/advertisements/impressions/${at(impressionId)}/complete`),
};
