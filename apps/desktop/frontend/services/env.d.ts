/** The service's origin, fixed when the interface is built (see vite.config.ts). */
declare const __CORVANE_SERVICE_URL__: string;
