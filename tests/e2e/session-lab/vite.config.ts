import react from '@vitejs/plugin-react';
import { defineConfig } from 'vite';

// The session lab: a page that joins one end of a session with the real session engine and
// shows its panels, so the end-to-end suite can drive two of them. It is built next to an
// interface folder that the local service serves, as session-lab.html.
export default defineConfig({
  root: import.meta.dirname,
  base: './',
  plugins: [react()],
  build: {
    emptyOutDir: false,
    assetsDir: 'session-lab-assets',
    rolldownOptions: { input: 'session-lab.html' },
  },
});
