import { hasPermission, joinPermissions, type Permission } from '../../services/permissions';

/** The switches a person sets for someone who helps: every one is off for a new request. */
export type ToggleName = 'control' | 'files' | 'clipboard' | 'sound' | 'recording';

export type ConsentToggles = Readonly<Record<ToggleName, boolean>>;

/** One switch: the permission it stands for in a request, and its labels. */
export interface PermissionToggle {
  readonly toggle: ToggleName;
  /** The permission looked for in what was asked; `control` also gives `Keyboard`. */
  readonly permission: Permission;
  /** In the consent dialog. */
  readonly consentLabel: string;
  /** In the bar of a shared session. */
  readonly panelLabel: string;
}

/** Every switch, in the order the dialog and the bar show them. */
export const PermissionToggleTable: readonly PermissionToggle[] = [
  {
    toggle: 'control',
    permission: 'Mouse',
    consentLabel: 'Control mouse and keyboard',
    panelLabel: 'Control',
  },
  {
    toggle: 'files',
    permission: 'FileTransfer',
    consentLabel: 'Send and receive files',
    panelLabel: 'Files',
  },
  {
    toggle: 'clipboard',
    permission: 'Clipboard',
    consentLabel: 'Share clipboard text (each time someone presses send)',
    panelLabel: 'Clipboard',
  },
  {
    toggle: 'sound',
    permission: 'Audio',
    consentLabel: "Hear this computer's sound",
    panelLabel: 'Sound',
  },
  {
    toggle: 'recording',
    permission: 'Recording',
    consentLabel: 'Record the session',
    panelLabel: 'Recording',
  },
];

export const noToggles: ConsentToggles = {
  control: false,
  files: false,
  clipboard: false,
  sound: false,
  recording: false,
};

/** The permissions each switch gives when it is on, in the order a list names them. */
const given: Readonly<Record<ToggleName, readonly Permission[]>> = {
  control: ['Mouse', 'Keyboard'],
  files: ['FileTransfer'],
  clipboard: ['Clipboard'],
  sound: ['Audio'],
  recording: ['Recording'],
};

/**
 * The permission list the switches give: the screen always, then what each switch that is on
 * stands for, but only what `requested` asked for. The service refuses to grant what was not
 * asked, and a request may ask for the mouse without the keyboard or the other way round.
 */
export function togglesToList(toggles: ConsentToggles, requested: string): string {
  const names = PermissionToggleTable.flatMap(({ toggle }) =>
    toggles[toggle] ? given[toggle] : [],
  );
  return joinPermissions(['ScreenView', ...names.filter((name) => hasPermission(requested, name))]);
}

/** The switches a permission list turns on: `control` for either the mouse or the keyboard. */
export function listToToggles(list: string): ConsentToggles {
  const on = (toggle: ToggleName) => given[toggle].some((name) => hasPermission(list, name));
  return {
    control: on('control'),
    files: on('files'),
    clipboard: on('clipboard'),
    sound: on('sound'),
    recording: on('recording'),
  };
}
