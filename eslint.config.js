import js from '@eslint/js';
import { defineConfig } from 'eslint/config';
import reactHooks from 'eslint-plugin-react-hooks';
import reactRefresh from 'eslint-plugin-react-refresh';
import globals from 'globals';
import tseslint from 'typescript-eslint';

const frontend = 'apps/desktop/frontend';

// Imports flow one way: screens -> session -> services.
const layerRule = (...forbidden) => [
  'error',
  {
    patterns: forbidden.map((layer) => ({
      group: [`**/${layer}/**`],
      message: `this layer must not import from ${layer}/`,
    })),
  },
];

export default defineConfig(
  { ignores: ['**/dist/**', '**/node_modules/**', 'build/**'] },
  js.configs.recommended,
  ...tseslint.configs.strictTypeChecked,
  ...tseslint.configs.stylisticTypeChecked,
  {
    languageOptions: {
      parserOptions: {
        projectService: true,
        tsconfigRootDir: import.meta.dirname,
      },
    },
    rules: {
      'no-restricted-syntax': [
        'error',
        { selector: 'ExportDefaultDeclaration', message: 'use named exports' },
      ],
    },
  },
  {
    files: [`${frontend}/**/*.{ts,tsx}`],
    languageOptions: { globals: globals.browser },
    plugins: { 'react-hooks': reactHooks, 'react-refresh': reactRefresh },
    rules: {
      ...reactHooks.configs.recommended.rules,
      'react-refresh/only-export-components': 'error',
    },
  },
  {
    files: [`${frontend}/services/**`],
    rules: { 'no-restricted-imports': layerRule('session', 'screens') },
  },
  {
    // Services are plain classes and functions; views observe them through the one store hook.
    files: [`${frontend}/services/**`],
    ignores: [`${frontend}/services/useAppStore.ts`, '**/*.test.tsx'],
    rules: {
      '@typescript-eslint/no-restricted-imports': [
        'error',
        { paths: [{ name: 'react', message: 'only the store hook of services/ uses React' }] },
      ],
    },
  },
  { files: [`${frontend}/session/**`], rules: { 'no-restricted-imports': layerRule('screens') } },
  {
    files: ['tests/e2e/**/*.ts'],
    languageOptions: { globals: globals.node },
  },
  { files: ['**/*.js'], extends: [tseslint.configs.disableTypeChecked] },
  // The benchmarks' clients run under Node.
  { files: ['bench/**/*.js'], languageOptions: { globals: globals.node } },
  {
    // Tool configuration files are read through their default export.
    files: ['**/*.config.{js,ts}'],
    rules: { 'no-restricted-syntax': 'off' },
  },
);
