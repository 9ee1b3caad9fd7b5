/**
 * The records the service and the interface exchange. Fields the interface does not read are
 * passed along untouched; times are ISO 8601 texts in UTC, in fields whose names end in `Utc`;
 * identifiers are opaque texts compared exactly.
 */

/** The sign-in record; kept whole as it came, so fields beyond these two are stored too. */
export interface TokenPair {
  readonly accessToken: string;
  readonly refreshToken: string;
  readonly [field: string]: unknown;
}

/** A refusal in the form of RFC 7807 problem details; `title` is what the user is shown. */
export interface ProblemRecord {
  readonly title: string;
  readonly status: number;
  readonly code?: string;
  readonly [field: string]: unknown;
}

/** The refusal codes the interface acts on; any other refusal shows its `title`. */
export type ProblemCode =
  'mfa_required' | 'email_unverified' | 'ad_required' | 'wait_required' | 'account_required';

export interface User {
  readonly id: string;
  readonly email: string;
  readonly displayName: string;
  readonly isGuest: boolean;
  readonly mfaEnabled: boolean;
}

export type Platform = 'windows' | 'macos' | 'linux';

export interface Device {
  readonly id: string;
  /** Nine digits. */
  readonly publicId: string;
  readonly name: string;
  readonly platform: string;
  readonly lastSeenAtUtc: string;
}

export type SessionStatus = 'Pending' | 'Active' | 'Rejected' | 'Expired';

export type EndReason =
  | 'rejected_by_owner'
  | 'request_timeout'
  | 'connection_failed'
  | 'ended_by_owner'
  | 'ended_by_viewer'
  | 'usage_limit_reached'
  | 'device_removed'
  | 'superseded'
  | 'server_unreachable';

export interface Session {
  readonly id: string;
  /** One of {@link SessionStatus} while the session lives; any other value means it has ended. */
  readonly status: string;
  /** One of {@link EndReason}, or a reason this build does not know, shown as it is. */
  readonly endReason: string | null;
  readonly requested: string;
  /** "None" or empty until the owner approves. */
  readonly granted: string;
  readonly createdAtUtc: string;
  readonly startedAtUtc: string | null;
  readonly endedAtUtc: string | null;
  readonly mustEndAtUtc: string | null;
  readonly devicePublicId: string;
  readonly viewerUserId: string;
  /** Empty when the viewer's own device is not known. */
  readonly viewerPublicId: string;
  readonly viewerDeviceName: string;
  readonly displayName: string;
  readonly email: string;
  readonly isGuest: boolean;
}

/** One page of a long list. */
export interface PageRecord<T> {
  readonly items: readonly T[];
  readonly totalCount: number;
  readonly pageSize: number;
}

/** A list the service may answer whole or as a page. */
export type ListAnswer<T> = readonly T[] | PageRecord<T>;

export interface RecentDevice {
  readonly publicId: string;
  readonly name: string;
  readonly lastAtUtc: string;
}

export interface Contact {
  readonly id: string;
  readonly name: string;
  readonly devicePublicId: string;
}

export interface Block {
  readonly id: string;
  readonly label: string;
  readonly createdAtUtc: string;
}

export interface Notification {
  readonly id: string;
  readonly title: string;
  readonly body: string;
  readonly createdAtUtc: string;
  readonly readAtUtc: string | null;
}

export interface Usage {
  readonly plan: {
    readonly name: string;
    /** The wait before each new connection once the day's allowance is used; 0 for none. */
    readonly waitSeconds: number;
    readonly waitAfterMinutes: number;
  };
  readonly used: { readonly sessionsToday: number; readonly minutesToday: number };
}

export interface LatestVersion {
  readonly version: string;
}

export interface MfaSetup {
  readonly secret: string;
  readonly otpauthUri: string;
}

export type TicketType = 'bug' | 'improvement' | 'question';

export interface TicketSummary {
  readonly id: string;
  readonly subject: string;
  readonly type: TicketType;
  readonly status: string;
  readonly userUnread: boolean;
}

export interface TicketMessage {
  readonly id: string;
  readonly fromStaff: boolean;
  readonly author: string;
  readonly createdAtUtc: string;
  readonly body: string;
  readonly attachmentId: string | null;
}

export interface Ticket {
  readonly messages: readonly TicketMessage[];
}

export interface CreatedTicket {
  readonly id: string;
}

export interface BannerAdvertisement {
  readonly title: string;
  readonly body: string;
  /** Shown as a link only when it begins with "https://". */
  readonly linkUrl: string | null;
}

export interface AdvertisementBreak {
  readonly impressionId: string;
  readonly seconds: number;
  readonly title: string;
  readonly body: string;
  readonly imageUrl?: string | null;
}

/** A WebRTC configuration, handed to the peer connection unchanged. */
export type PeerConfiguration = RTCConfiguration;

// What the interface sends.

/** A new account, or a guest becoming one. */
export interface Registration {
  readonly email: string;
  readonly password: string;
  readonly displayName: string;
  /** An ISO 3166 two-letter region code. */
  readonly country: string;
  /** The international number with its "+" and no separators. */
  readonly phone: string | null;
}

export interface DeviceRegistration {
  readonly name: string;
  readonly platform: Platform;
}

export interface SessionRequest {
  /** Nine digits, every white space removed. */
  readonly devicePublicId: string;
  readonly permissions: string;
  /** Set only when asking again after an advertisement break. */
  readonly adImpressionId: string | null;
  /** Set only when asking again after a wait. */
  readonly waitTicketId: string | null;
}

export interface ContactDraft {
  readonly name: string;
  readonly devicePublicId: string;
}

export interface TicketDraft {
  readonly subject: string;
  readonly message: string;
  readonly type: TicketType;
  /** A JPEG picture as base64, without a data-address prefix. */
  readonly screenshot: string | null;
}
