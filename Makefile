# Corvane: `make run` starts the application against the local service; `make test` runs every suite.
# CI builds with warnings as errors.
PRESET ?= $(if $(CI),ci,default)
BUILD_DIR := build/$(PRESET)
NPM_MANIFESTS := package.json package-lock.json apps/desktop/frontend/package.json tests/e2e/package.json

.PHONY: run test build deps lint format

run: build
	scripts/run $(BUILD_DIR)

test: build
	scripts/test $(BUILD_DIR)

build: node_modules/.package-lock.json
	cmake --preset $(PRESET)
	cmake --build --preset $(PRESET)

deps:
	scripts/install-deps

node_modules/.package-lock.json: $(NPM_MANIFESTS) | deps
	npm ci --no-audit --no-fund

lint: node_modules/.package-lock.json
	npm run lint --silent

format: node_modules/.package-lock.json
	npm run format --silent
